# SPDX-License-Identifier: MIT
# The source tree as git has it, uncommitted changes to tracked files and new
# files included (symbolic links as they are, also where they point nowhere
# here), without what git ignores (a developer's build folders).
#   export_tree FOLDER    run from the tree's top
export_tree() {
    mkdir -p "$1"
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do { [ -e "$file" ] || [ -L "$file" ]; } && printf '%s\0' "$file"; done |
        tar --null -T - -cf - | tar -xf - -C "$1"
}
