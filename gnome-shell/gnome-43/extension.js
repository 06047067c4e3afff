// SPDX-License-Identifier: MIT
// GNOME 43 and 44: the legacy module system. The shared service is an ES
// module, which legacy code can reach only through a dynamic import.
'use strict';

const Main = imports.ui.main;
const ExtensionUtils = imports.misc.extensionUtils;

class WindowsExtension {
    constructor() {
        this._service = null;
        this._enabling = 0;  // tells a late import which enable() it belongs to
    }

    enable() {
        const enabling = ++this._enabling;
        const uri = ExtensionUtils.getCurrentExtension().dir.get_child('service.js').get_uri();
        import(uri).then(({WindowService}) => {
            if (enabling !== this._enabling)
                return;  // disabled while the module loaded
            this._service = new WindowService(Main);
            this._service.start();
        }).catch(error => logError(error, 'focusback windows'));
    }

    disable() {
        this._enabling++;
        this._service?.stop();
        this._service = null;
    }
}

function init() {
    return new WindowsExtension();
}
