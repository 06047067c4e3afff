// SPDX-License-Identifier: MIT
// Checks the GNOME Shell extension without a shell: every source parses in
// its own module system, both variants load the one shared service, which
// implements exactly the methods of the one interface file, each checking
// its caller, and the two metadata templates describe one extension for
// disjoint shell versions, with what the extensions site asks for.
//   gjs -m check_extension.js EXTENSION_FOLDER
// With --live, it also asks the running extension on the session bus for its
// interface and compares it with the file.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import System from 'system';

const [folder, mode] = ARGV;
let failures = 0;
function check(name, ok, detail = '') {
    print(`${ok ? 'ok' : 'not ok'} - ${name}${ok || !detail ? '' : `\n    ${detail}`}`);
    if (!ok)
        failures++;
}

function read(path) {
    const [, contents] = GLib.file_get_contents(`${folder}/${path}`);
    return new TextDecoder().decode(contents);
}
function parse(path, target) {
    try {
        return Reflect.parse(read(path), {target, source: path});
    } catch (error) {
        check(`${path} parses as a ${target}`, false, `${error}`);
        return null;
    }
}
// Every node of an AST, depth first.
function* nodes(node) {
    if (!node || typeof node !== 'object')
        return;
    if (typeof node.type === 'string')
        yield node;
    for (const value of Object.values(node)) {
        if (Array.isArray(value))
            for (const item of value) yield* nodes(item);
        else if (value && typeof value === 'object')
            yield* nodes(value);
    }
}
const literals = ast => [...nodes(ast)].filter(n => n.type === 'Literal').map(n => n.value);

// --- sources --------------------------------------------------------------
const service = parse('common/service.js', 'module');
const modern = parse('gnome-45/extension.js', 'module');
const legacy = parse('gnome-43/extension.js', 'script');
check('every source parses', service && modern && legacy);

// --- the interface -------------------------------------------------------
const xml = read('common/org.focusback.Windows.xml');
const node = Gio.DBusNodeInfo.new_for_xml(xml);
check('the interface file holds one interface', node.interfaces.length === 1);
const iface = node.interfaces[0];
const methods = iface.methods.map(m => m.name).sort();
check('it has the three methods', methods.join() === 'Activate,FocusedPid,ListWindows', methods.join());
check('it has no property and no signal', iface.properties.length === 0 && iface.signals.length === 0);

if (service) {
    const classes = [...nodes(service)].filter(n => n.type === 'ClassStatement' || n.type === 'ClassExpression');
    const handlers = classes.flatMap(c => c.body ?? [])
        .filter(m => m.type === 'ClassMethod' && /^[A-Z]/.test(m.name?.name ?? ''));
    // Only an Async handler sees the invocation, and so who calls.
    const implemented = handlers.map(m => m.name.name.replace(/Async$/, '')).sort();
    check('the service implements exactly the interface\'s methods', implemented.join() === methods.join(),
        `implemented: ${implemented.join()}`);
    const unchecked = handlers.filter(m => !m.name.name.endsWith('Async') ||
        ![...nodes(m)].some(n => n.type === 'CallExpression' && n.callee.property?.name === '_answer'));
    check('every method answers through the caller check', unchecked.length === 0,
        unchecked.map(m => m.name.name).join());
    check('the service reads the file of its callers', literals(service).includes('callers'));
    check('the service reads the interface file', literals(service).includes('org.focusback.Windows.xml'));
    check('the service owns the interface\'s name', literals(service).includes(iface.name));
}
if (modern) {
    const sources = [...nodes(modern)].filter(n => n.type === 'ImportDeclaration').map(n => (n.moduleRequest ?? n).source.value);
    check('the GNOME 45 variant imports the shared service', sources.includes('./service.js'), sources.join());
}
if (legacy) {
    const dynamicImport = [...nodes(legacy)].some(n => n.type === 'CallImport');
    check('the GNOME 43 variant imports the shared service', dynamicImport && literals(legacy).includes('service.js'));
}
for (const variant of ['gnome-43', 'gnome-45']) {
    const own = Gio.File.new_for_path(`${folder}/${variant}`).enumerate_children('standard::name', 0, null);
    const names = [];
    for (let info; (info = own.next_file(null));)
        names.push(info.get_name());
    check(`${variant} holds only its entry point and metadata`, names.sort().join() === 'extension.js,metadata.json.in',
        names.join());
}

// --- metadata ------------------------------------------------------------
// The templates as the build fills them in.
const filled = {GNOME_EXTENSION_UUID: 'windows@focusback', PACKAGE_HOMEPAGE: 'https://example.org/', GNOME_EXTENSION_VERSION: '1'};
function metadata(variant) {
    const text = read(`${variant}/metadata.json.in`);
    const unknown = [...text.matchAll(/@([A-Z_0-9]+)@/g)].map(m => m[1]).filter(name => !(name in filled));
    check(`${variant}'s metadata names only what the build fills in`, unknown.length === 0, unknown.join());
    return JSON.parse(text.replace(/@([A-Z_0-9]+)@/g, (_, name) => filled[name] ?? ''));
}
const legacyMeta = metadata('gnome-43');
const modernMeta = metadata('gnome-45');
check('both variants are one extension', legacyMeta.uuid === modernMeta.uuid && legacyMeta.uuid === filled.GNOME_EXTENSION_UUID);
for (const [variant, meta] of [['gnome-43', legacyMeta], ['gnome-45', modernMeta]]) {
    check(`${variant}: the homepage, a description and a version, as the extensions site asks`,
        meta.url === filled.PACKAGE_HOMEPAGE && meta.description?.length > 40 && meta.version === 1);
}
const majors = meta => meta['shell-version'].map(Number);
check('the legacy variant serves only shells before 45', majors(legacyMeta).length > 0 &&
    majors(legacyMeta).every(v => v >= 43 && v < 45));
check('the ES-module variant serves only 45 and later', majors(modernMeta).length > 0 &&
    majors(modernMeta).every(v => v >= 45));

// --- the running extension -----------------------------------------------
if (mode === '--live') {
    const [live] = Gio.DBus.session.call_sync(iface.name, '/org/focusback/Windows',
        'org.freedesktop.DBus.Introspectable', 'Introspect', null, new GLib.VariantType('(s)'),
        Gio.DBusCallFlags.NONE, 5000, null).deepUnpack();
    const served = Gio.DBusNodeInfo.new_for_xml(live).lookup_interface(iface.name);
    const signature = i => i.methods.map(m =>
        `${m.name}(${m.in_args.map(a => a.signature).join('')})->(${m.out_args.map(a => a.signature).join('')})`)
        .sort().join(' ');
    check('the running extension serves the interface of the file', served && signature(served) === signature(iface),
        served ? signature(served) : 'not served');
}

System.exit(failures ? 1 : 0);
