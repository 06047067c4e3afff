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
// How many callers' verdicts are kept.
const MAX_VERDICTS = 16;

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

// ListWindows' reply, (a(tisbbbu)), written in GVariant's own serialised
// form: GJS builds a Variant from JS values one leaf at a time, which costs
// several times the whole list's reading with 50 windows. Each record is
// [id, pid, type, skipTaskbar, minimized, onActiveWorkspace, opacity].
const RECORDS_TYPE = new GLib.VariantType('(a(tisbbbu))');
const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;  // the host's order, as GVariant's
const encoder = new TextEncoder();

// The size of each framing offset of a container whose body holds `size`
// bytes and which ends with `count` offsets.
function offsetSize(size, count) {
    if (size + count <= 0xff)
        return 1;
    if (size + 2 * count <= 0xffff)
        return 2;
    return size + 4 * count <= 0xffffffff ? 4 : 8;
}
function writeOffset(view, at, width, value) {
    if (width === 1)
        view.setUint8(at, value);
    else if (width === 2)
        view.setUint16(at, value, LITTLE_ENDIAN);
    else if (width === 4)
        view.setUint32(at, value, LITTLE_ENDIAN);
    else
        view.setBigUint64(at, BigInt(value), LITTLE_ENDIAN);
}

// One (tisbbbu): t at 0, i at 8, the string from 12 with its NUL, three
// booleans, u at the next multiple of 4, then the end of the string, the one
// variable member before the last, as the framing offset.
function packRecord([id, pid, type, skipTaskbar, minimized, onActiveWorkspace, opacity]) {
    const name = encoder.encode(type);
    const nameEnd = 12 + name.length + 1;
    const opacityAt = (nameEnd + 3 + 3) & ~3;
    const body = opacityAt + 4;
    const width = offsetSize(body, 1);
    const record = new Uint8Array(body + width);
    const view = new DataView(record.buffer);
    view.setBigUint64(0, BigInt(id), LITTLE_ENDIAN);
    view.setInt32(8, pid, LITTLE_ENDIAN);
    record.set(name, 12);
    record[nameEnd] = skipTaskbar ? 1 : 0;
    record[nameEnd + 1] = minimized ? 1 : 0;
    record[nameEnd + 2] = onActiveWorkspace ? 1 : 0;
    view.setUint32(opacityAt, opacity, LITTLE_ENDIAN);
    writeOffset(view, body, width, nameEnd);
    return record;
}

// The array: each record at a multiple of 8, then the end of each record as
// the framing offsets. The outer tuple adds nothing: its one member is last.
export function packWindowRecords(records) {
    const packed = records.map(packRecord);
    const ends = [];
    let size = 0;
    for (const record of packed) {
        size = ((size + 7) & ~7) + record.length;
        ends.push(size);
    }
    const width = packed.length ? offsetSize(size, packed.length) : 0;
    const bytes = new Uint8Array(size + width * packed.length);
    const view = new DataView(bytes.buffer);
    packed.forEach((record, i) => {
        bytes.set(record, ends[i] - record.length);
        writeOffset(view, size + width * i, width, ends[i]);
    });
    // Not trusted: GLib checks the form before anything reads it.
    return GLib.Variant.new_from_bytes(RECORDS_TYPE, new GLib.Bytes(bytes), false);
}

export class WindowService {
    constructor(Main) {
        this._main = Main;
        this._exported = null;
        this._ownerId = 0;
        this._callers = [];
        this._verdicts = new Map();  // caller's unique name -> Promise of whether it may call
    }

    start() {
        this._callers = readCallers();
        this._verdicts.clear();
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
    // The verdict is kept for the caller's unique name, which the bus never
    // gives to another connection: a run's later calls skip the trip to the bus
    // and the file checks, and calls that come in a row are answered in turn.
    _answer(invocation, reply) {
        const sender = invocation.get_sender();
        let verdict = this._verdicts.get(sender);
        if (!verdict) {
            verdict = new Promise(resolve => this._askPid(invocation.get_connection(), sender, resolve));
            this._verdicts.set(sender, verdict);
            // Each run connects anew: only the latest few are worth keeping.
            if (this._verdicts.size > MAX_VERDICTS)
                this._verdicts.delete(this._verdicts.keys().next().value);
        }
        verdict.then(allowed => {
            if (!allowed) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                    'Only focusback may call this service');
                return;
            }
            try {
                invocation.return_value(reply());
            } catch (error) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', `${error}`);
            }
        });
    }

    _askPid(connection, sender, resolve) {
        connection.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 1000, null, (conn, result) => {
                let pid = 0;
                try {
                    [pid] = conn.call_finish(result).deepUnpack();
                } catch {
                    // the caller has gone: refused
                }
                resolve(pid > 0 && mayCall(pid, this._callers));
            });
    }

    // The list is read at once, while the bus answers who calls (it changes
    // nothing), and handed over only once the caller is known.
    ListWindowsAsync(_parameters, invocation) {
        let windows, failure;
        try {
            const active = global.workspace_manager.get_active_workspace();
            windows = packWindowRecords(global.display.sort_windows_by_stacking(allWindows()).reverse().map(window => [
                window.get_id(),
                Math.max(window.get_pid(), 0),
                typeNames.get(window.get_window_type()) ?? 'unknown',
                window.is_skip_taskbar(),
                window.minimized,
                window.located_on_workspace(active),
                shownOpacity(window),
            ]));
        } catch (error) {
            failure = error;
        }
        this._answer(invocation, () => {
            if (failure)
                throw failure;
            return windows;
        });
    }

    ActivateAsync([id], invocation) {
        this._answer(invocation, () => {
            const window = allWindows().find(candidate => candidate.get_id() === id);
            if (window) {
                this._main.overview.hide();
                this._main.activateWindow(window);
            }
            return new GLib.Variant('(b)', [!!window]);
        });
    }

    FocusedPidAsync(_parameters, invocation) {
        this._answer(invocation,
            () => new GLib.Variant('(i)', [Math.max(global.display.focus_window?.get_pid() ?? 0, 0)]));
    }
}
