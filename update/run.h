#pragma once
// The update run: install an upgrade image into the bank that is not running
// and point the boot environment at it; and the 512-byte upgrade log through
// which its outcome reaches the rest of the device.

// Result texts of the update run and of the other logged outcomes.
enum : int {
    UPFW_OK = 0,
    UPFW_ERR = -1,
    UPFW_ERR_VERIFY = -2,
    UPFW_ERR_ANALYSIS = -3,
    UPFW_ERR_PTB = -4,
    UPFW_ERR_BLD = -5,
    UPFW_ERR_KERNEL = -8,
    UPFW_ERR_FILESYS = -9,
    UPFW_ERR_CMDLINE = -10,
    UPFW_ERR_MISMATCH = -14,
};

// The table text for a result code ("update success!", ..., "unknow error!").
const char *upfw_result_text(int code);

// Installs the image at the device path `path`; 0 or one of the codes above.
// The environment must be open.
int UPFW_run_update(const char *path);

// Replaces "/mnt/nand/upfw.log" with the code and the text (copied to
// standard error too). The new log is written beside the old one and renamed
// over it, so a power cut leaves either the old or the new outcome.
// The byte count of the last write, or -1.
int UPFW_log(int code, const char *text);
