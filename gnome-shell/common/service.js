// SPDX-License-Identifier: MIT
// The extension's D-Bus service, shared by both variants: it owns the bus
// name while the extension is enabled and answers from mutter's own
// knowledge of the windows. `Main` is handed in because the two module
// systems reach the shell's modules differently.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';

export const BUS_NAME = 'org.focusback.Windows';
export const OBJECT_PATH = '/org/focusback/Windows';
export const INTERFACE_FILE = 'org.focusback.Windows.xml';
// The executables that may call the service, one absolute path a line,
// written when the extension is installed.
export const CALLERS_FILE = 'callers';

function readOwnFile(name) {
    const file = Gio.File.new_for_uri(import.meta.url).get_parent().get_child(name);
    const [, contents] = file.load_contents(null);
    return new TextDecoder().decode(contents);
}

function readCallers() {
    try {
        return readOwnFile(CALLERS_FILE).split('\n').map(line => line.trim())
            .filter(line => line.startsWith('/'));
    } catch {
        return [];  // no file: nobody may call
    }
}

const shellUid = new Gio.Credentials().get_unix_user();

// Whether the process may call: its executable, as the kernel names it, is
// one of the callers, and only root or the shell's own user can change that
// file. A deleted or replaced executable reads as "PATH (deleted)" and
// matches no caller.
function mayCall(pid, callers) {
    try {
        const executable = GLib.file_read_link(`/proc/${pid}/exe`);
        if (!callers.includes(executable))
            return false;
        const info = Gio.File.new_for_path(executable).query_info('unix::uid,unix::mode',
            Gio.FileQueryInfoFlags.NOFOLLOW_SYMLINKS, null);
        const uid = info.get_attribute_uint32('unix::uid');
        return (uid === 0 || uid === shellUid) && (info.get_attribute_uint32('unix::mode') & 0o022) === 0;
    } catch {
        return false;  // gone, or not ours to read
    }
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
        this._callers = [];
    }

    start() {
        this._callers = readCallers();
        this._exported = Gio.DBusExportedObject.wrapJSObject(readOwnFile(INTERFACE_FILE), this);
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

    // Each method answers only a caller that mayCall() accepts: the caller's
    // pid is the bus's, which it took from the kernel when the caller connected.
    _answer(invocation, signature, answer) {
        invocation.get_connection().call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixProcessID', new GLib.Variant('(s)', [invocation.get_sender()]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 1000, null, (connection, result) => {
                let pid = 0;
                try {
                    [pid] = connection.call_finish(result).deepUnpack();
                } catch {
                    // the caller has gone: refused below
                }
                if (!pid || !mayCall(pid, this._callers)) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        'Only focusback may call this service');
                    return;
                }
                try {
                    invocation.return_value(new GLib.Variant(`(${signature})`, [answer()]));
                } catch (error) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', `${error}`);
                }
            });
    }

    ListWindowsAsync(_parameters, invocation) {
        this._answer(invocation, 'a(tisbbbu)', () => {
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
        });
    }

    ActivateAsync([id], invocation) {
        this._answer(invocation, 'b', () => {
            const window = allWindows().find(candidate => candidate.get_id() === id);
            if (!window)
                return false;
            this._main.overview.hide();
            this._main.activateWindow(window);
            return true;
        });
    }

    FocusedPidAsync(_parameters, invocation) {
        this._answer(invocation, 'i', () => Math.max(global.display.focus_window?.get_pid() ?? 0, 0));
    }
}
