// SPDX-License-Identifier: MIT
// An application for the end-to-end tests, as real desktops have them: one
// GTK 4 process with a window per title, in that order, and with --dialog a
// modal dialog on its last window. It prints "shown" once all are mapped and
// stays until killed.
//   gjs gtk_test_app.js [--dialog] TITLE...
imports.gi.versions.Gtk = '4.0';
const {GLib, Gtk} = imports.gi;

Gtk.init();
const titles = ARGV.filter(arg => arg !== '--dialog');
const windows = titles.map(title => new Gtk.Window({title, default_width: 300, default_height: 200}));
if (ARGV.includes('--dialog')) {
    windows.push(new Gtk.Window({
        title: 'dialog', modal: true, transient_for: windows[windows.length - 1],
        default_width: 200, default_height: 100,
    }));
}
let waiting = windows.length;
for (const window of windows) {
    window.connect('map', () => {
        if (--waiting === 0)
            print('shown');
    });
    window.present();
}
new GLib.MainLoop(null, false).run();
