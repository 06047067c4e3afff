// SPDX-License-Identifier: MIT
// The extension's D-Bus service, shared by both variants: it owns the bus
// name while the extension is enabled and answers from mutter's own
// knowledge of the windows. `Main` is handed in because the two module
// systems reach the shell's modules differently.
import Gio from 'gi://Gio';
import Meta from 'gi://Meta';

export const BUS_NAME = 'org.focusback.Windows';
export const OBJECT_PATH = '/org/focusback/Windows';
export const INTERFACE_FILE = 'org.focusback.Windows.xml';

function readInterface() {
    const file = Gio.File.new_for_uri(import.meta.url).get_parent().get_child(INTERFACE_FILE);
    const [, contents] = file.load_contents(null);
    return new TextDecoder().decode(contents);
}

// "NORMAL" -> "normal", "MODAL_DIALOG" -> "modal_dialog", for every type this
// mutter knows, so a newer type still gets its own name.
const typeNames = new Map(
    Object.entries(Meta.WindowType)
        .filter(([, value]) => typeof value === 'number')
        .map(([name, value]) => [value, name.toLowerCase()]));

function allWindows() {
    return global.get_window_actors().map(actor => actor.meta_window).filter(window => window);
}

// The actor's opacity while the shell shows it, else 0: a client's window is
// listed as soon as it has its role, and stays hidden, in front of the
// others, until the client has drawn its first frame.
function shownOpacity(window) {
    const actor = window.get_compositor_private();
    return actor?.visible ? actor.opacity : 0;
}

export class WindowService {
    constructor(Main) {
        this._main = Main;
        this._exported = null;
        this._ownerId = 0;
    }

    start() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(readInterface(), this);
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
        this._ownerId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    // Releases the name first, so no client is told about a half-gone service.
    stop() {
        if (this._ownerId)
            Gio.bus_unown_name(this._ownerId);
        this._ownerId = 0;
        this._exported?.unexport();
        this._exported = null;
    }

    ListWindows() {
        const active = global.workspace_manager.get_active_workspace();
        return global.display.sort_windows_by_stacking(allWindows()).reverse().map(window => [
            window.get_id(),
            Math.max(window.get_pid(), 0),
            typeNames.get(window.get_window_type()) ?? 'unknown',
            window.is_skip_taskbar(),
            window.minimized,
            window.located_on_workspace(active),
            shownOpacity(window),
        ]);
    }

    Activate(id) {
        const window = allWindows().find(candidate => candidate.get_id() === id);
        if (!window)
            return false;
        this._main.overview.hide();
        this._main.activateWindow(window);
        return true;
    }

    FocusedPid() {
        return Math.max(global.display.focus_window?.get_pid() ?? 0, 0);
    }
}
