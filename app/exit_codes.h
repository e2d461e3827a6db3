#pragma once
// The installer's process exit codes. With /S they tell the administrator's tools how the
// installation ended; the wizard ends with EXIT_INSTALLED or EXIT_WIZARD_CLOSED when the user
// closes it, and with the codes of the checks that stop it before it opens. The README lists
// them: keep both in step.
//
// Where Windows Installer has a code of the same meaning, it is that code, so that deployment
// engines read it without a table of ours (they retry 1618, for one). Our own codes (6, 7, 15,
// 16) avoid the codes engines treat specially: 1618, 1641, 3010, 1707 and Configuration
// Manager's automatic retries (4, 5, 8, 13, 14, ...).

enum InstallerExitCode : int {
    EXIT_INSTALLED = 0,
    EXIT_COMMAND_LINE = 1639,         // ERROR_INVALID_COMMAND_LINE: an unknown switch or one without its value
    EXIT_FOLDER_REFUSED = 1639,       // the same: the /D folder is not a full path, too long or redirected
    EXIT_LOG_FILE = 1622,             // ERROR_INSTALL_LOG_FAILURE: the /LOG file cannot be written
    EXIT_UNSUPPORTED_SYSTEM = 1633,   // ERROR_INSTALL_PLATFORM_UNSUPPORTED: Windows version or processor refused
    EXIT_ANOTHER_INSTALLER = 1618,    // ERROR_INSTALL_ALREADY_RUNNING: another installer of the product runs
    EXIT_NOT_ADMINISTRATOR = 740,     // ERROR_ELEVATION_REQUIRED
    EXIT_PRODUCT_RUNNING = 6,         // ours
    EXIT_VERSION_UNREADABLE = 7,      // ours: the installed program's version cannot be told
    EXIT_NO_TEMPORARY_FOLDER = 1632,  // ERROR_INSTALL_TEMP_UNWRITABLE
    EXIT_NEWER_VERSION = 1638,        // ERROR_PRODUCT_VERSION: a more recent version is installed
    EXIT_DAMAGED_PAYLOAD = 1620,      // ERROR_INSTALL_PACKAGE_INVALID: nothing written
    EXIT_INSTALLATION_FAILED = 1603,  // ERROR_INSTALL_FAILURE: the copy failed and was undone
    EXIT_DISK_FULL = 112,             // ERROR_DISK_FULL: the copy failed for want of space and was undone
    EXIT_STEP_FAILED = 16,            // ours: installed, but a step after the copy failed
    EXIT_WIZARD_CLOSED = 1602,        // ERROR_INSTALL_USEREXIT: closed before an installation completed
    EXIT_INTERRUPTED_RUN_NOT_UNDONE = 15, // ours: an installation killed before its end could not be undone
};
