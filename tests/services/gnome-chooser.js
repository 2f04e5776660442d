// Run inside gnome-shell (Eval, unsafe mode): answers the screen-cast portal's
// "Screen Share" dialog as a user would, so that tests on the GNOME desktop
// meet the same stand-in chooser as on sway.  Each dialog adds a line to the
// file named by TAVRISK_CHOOSER_CALLS; when the file named by
// TAVRISK_CHOOSER_ANSWER says "refuse" the dialog is closed, otherwise the
// first monitor is picked and shared (with "Remember this selection" left on).
(() => {
    const { Clutter, GLib } = imports.gi;
    if (global._tavriskChooser)
        return 'already answering';
    const callsFile = GLib.getenv('TAVRISK_CHOOSER_CALLS');
    const answerFile = GLib.getenv('TAVRISK_CHOOSER_ANSWER');
    const seat = Clutter.get_default_backend().get_default_seat();
    const pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    let calls = 0;

    const answer = () => {
        try {
            return new TextDecoder().decode(GLib.file_get_contents(answerFile)[1]).trim();
        } catch (e) {
            return '';
        }
    };
    const click = (x, y) => {
        const now = GLib.get_monotonic_time();
        pointer.notify_absolute_motion(now, x, y);
        pointer.notify_button(now + 1000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
        pointer.notify_button(now + 2000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED);
    };
    const later = (ms, what) => GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
        what();
        return GLib.SOURCE_REMOVE;
    });
    // The dialog's layout at scale 1: the monitor list's first row 175 px
    // below its top, "Share" at the right end of its header bar.
    const respond = window => {
        if (answer() === 'refuse') {
            window.delete(global.get_current_time());
            return;
        }
        const frame = window.get_frame_rect();
        click(frame.x + frame.width / 2, frame.y + 175);
        later(300, () => click(frame.x + frame.width - 48, frame.y + 22));
    };
    global._tavriskChooser = global.display.connect('window-created', (display, window) => {
        const shown = window.connect('shown', () => {
            window.disconnect(shown);
            if (window.get_wm_class() !== 'xdg-desktop-portal-gnome')
                return;
            calls += 1;
            GLib.file_set_contents(callsFile, 'call\n'.repeat(calls));
            later(500, () => respond(window));
        });
    });
    return 'answering';
})()
