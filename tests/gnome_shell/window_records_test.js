// SPDX-License-Identifier: MIT
// The extension writes ListWindows' reply in GVariant's serialised form by
// hand: it must be the very value, in normal form, that GLib builds from the
// same records, whatever the widths of the framing offsets come out as.
//   gjs -m window_records_test.js SERVICE_JS   (with mutter's typelibs on GI_TYPELIB_PATH)
import GLib from 'gi://GLib';
import System from 'system';

const {packWindowRecords} = await import(`file://${ARGV[0]}`);
let failures = 0;
const record = (i, type = 'normal') => [i * 977 + 1, i, type, i % 2 === 0, i % 3 === 0, i % 5 === 0, i % 256];
const cases = [
    ['no window', []],
    ['one window', [[1, 2, 'normal', false, false, true, 255]]],
    ['an unknown pid, full-width id and pid, no opacity',
        [[2 ** 53 - 1, 2147483647, 'modal_dialog', true, true, false, 0], [7, 0, 'utility', false, false, true, 1]]],
    ['a type name long enough for two-byte offsets in its record', [record(1, 'x'.repeat(300)), record(2, 'dock')]],
    ['enough windows for two-byte offsets in the list', Array.from({length: 40}, (_, i) => record(i))],
    ['enough windows for four-byte offsets in the list',
        Array.from({length: 2000}, (_, i) => record(i, ['normal', 'dialog', 'dropdown_menu'][i % 3]))],
];
for (const [name, records] of cases) {
    const want = new GLib.Variant('(a(tisbbbu))', [records]);
    const got = packWindowRecords(records);
    const ok = got.is_normal_form() && got.equal(want);
    print(`${ok ? 'ok' : 'not ok'} - ${name}${ok ? '' : `\n    got ${got.print(true).slice(0, 300)}`}`);
    if (!ok)
        failures++;
}
System.exit(failures ? 1 : 0);
