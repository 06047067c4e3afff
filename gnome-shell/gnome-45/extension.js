// SPDX-License-Identifier: MIT
// GNOME 45 and later: ES modules throughout.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

import {WindowService} from './service.js';

export default class WindowsExtension extends Extension {
    enable() {
        this._service = new WindowService(Main);
        this._service.start();
    }

    disable() {
        this._service?.stop();
        this._service = null;
    }
}
