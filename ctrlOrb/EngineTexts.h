/*
 * Keeps the engine's messages in one table from which both their declarations and their
 * definitions are generated, so the two cannot drift apart. The table is a macro that takes
 * another macro, X, and applies it to each pair of identifier and English default. Here X yields
 * an extern declaration; the source file expands the table again with an X that defines and
 * initializes the variable. A new message therefore needs one new row, plus a matching change of
 * the count at the end, which is a plain number and does not follow the table.
 */
#pragma once

#include "foundation/Str.h"

namespace KELMO::CTRLORB {

// The engine's own texts, in table order: every one holds its English default
// from program start and is replaced by its translation at each engine start.
#define KELMO_ENGINE_TEXTS(X) \
    X(STR_MSG_DONLOADING_KERNEL, "Downloading kernel") \
    X(STR_MSG_NO_BIROM_RESPONSE, "No BiRom response!") \
    X(STR_MSG_BIROM_DOWNLOAD_ERROR, "BiRom Download error!") \
    X(STR_MSG_JUMP_TO_RUN, "Jump to run") \
    X(STR_MSG_COMMUNICATION_NOT_ESTABILISHED, "Communication not established") \
    X(STR_MSG_CONNECTION_ERROR, "Connection error!") \
    X(STR_MSG_SETTING_CALIBRATE_OFF, "Setting calibrate off") \
    X(STR_MSG_CALIBRATE_OFF_ERROR, "Calibrate off error!") \
    X(STR_MSG_CHECKING_FLASH_SECURITY, "Checking flash security") \
    X(STR_MSG_CHECK_COMMUNICATION_CABLE_AND_PRESS_DOWNLOAD_AGAIN, "Check the communication cable and press download button again") \
    X(STR_MSG_CHECK_FLASH_SECURITY_ERROR, "Check Flash Security error!") \
    X(STR_MSG_DOWNLOAD_KERNEL_ERROR, "Download kernel error!") \
    X(STR_MSG_JUMP_TO_RUN_ERROR, "Jump to run error!") \
    X(STR_MSG_NO_KERNEL_RESPONSE, "No kernel response!") \
    X(STR_MSG_BAD_KERNEL_RESPONSE, "Bad kernel response") \
    X(STR_MSG_STARTING_PROGRAM_DOWNLOAD, "Starting program download") \
    X(STR_MSG_STARTING_ZAVI_PAGES_DOWNLOAD, "Starting ZAVI pages download") \
    X(STR_MSG_CANNOT_ERASE_CHIP, "Cannot erase chip!") \
    X(STR_MSG_WRITING_BLOCK, "Writing block") \
    X(STR_MSG_CANNOT_PROGRAM_CHIP, "Cannot program chip!") \
    X(STR_MSG_DOWNLOAD_PROGRAM_HANDSHAKE_ERROR, "Download program handshake error!") \
    X(STR_MSG_BLANK_CHECK_CONTROL, "Blank check control") \
    X(STR_MSG_BLANK_CHECK_CONTROL_FAILED, "Blank check control failed") \
    X(STR_MSG_ERASING, "Erasing") \
    X(STR_MSG_ERASE_ERROR, "Erase error!") \
    X(STR_MSG_BLANK_CHECK_CONTROL_OK_AFTER_ERASE, "Blank check control OK after erase") \
    X(STR_MSG_BLANK_CHECK_CONTROL_ERROR_AFTER_ERASE, "Blank check error after erase!") \
    X(STR_MSG_BLANK_CHECK_CONTROL_OK, "Blank check control OK") \
    X(STR_MSG_MAX_FILE_SIZE_EXCEEDED, "Maximum file size exceeded!") \
    X(STR_MSG_READ_CMD_ERROR, "Read cmd error!") \
    X(STR_MSG_WRITE_CMD_ERROR, "Write cmd error!") \
    X(STR_MSG_BAD_RESPONSE, "Bad response") \
    X(STR_MSG_WRITE_BLOCK_ERROR, "Write block error!") \
    X(STR_MSG_END_DOWNLOAD, "End download") \
    X(STR_MSG_END_UPLOAD, "End upload") \
    X(STR_MSG_READING_BLOCK, "Reading block") \
    X(STR_MSG_READ_BLOCK_ERROR, "Read block error") \
    X(STR_MSG_STARTING_CHECK, "Starting check") \
    X(STR_MSG_CHECKING_BYTE, "Checking byte") \
    X(STR_MSG_CHECK_FAILED_ON_BYTE, "Check failed on byte") \
    X(STR_MSG_PROGRAM_AND_FLASH_ARE_DIFFERENT, "Program and flash are different") \
    X(STR_MSG_CHECK_SUCCESSFULLY, "Check successfully") \
    X(STR_MSG_SIZE_ERROR, "Size error") \
    X(STR_MSG_DOWNLOAD_SUCCESSFULLY, "Download successfully") \
    X(STR_MSG_OPENED, "opened") \
    X(STR_MSG_RECOVERING_COM_PORT, "Recovering COM port") \
    X(STR_MSG_INITIALIZATION, "Initialization") \
    X(STR_MSG_DOWNLOAD_OK, "Download OK!") \
    X(STR_MSG_ABORTED, "Aborted!") \
    X(STR_MSG_START_READING_FLASH, "Start reading flash") \
    X(STR_MSG_CHECKING_DOWNLOADED_FILE, "Checking downloaded file") \
    X(STR_FILE_TRANSFER_DONE, "File transfer done") \
    X(STR_FLASH_OK, "Flash OK") \
    X(STR_FLASH_ERROR, "Flash error") \
    X(STR_TO_BE_PROGRAM, "To be program") \
    X(STR_ABSENT, "Absent") \
    X(STR_REPORT_DONE, "Report done") \
    X(STR_BAD_PASSWORD, "Bad password") \
    X(STR_BAD_VENDOR, "Bad vendor") \
    X(STR_BAD_HARDWARE, "Bad hardware") \
    X(STR_BAD_FILE_TYPE, "Bad file type") \
    X(STR_MSG_FILE_TRANSFER_ERROR, "File transfer error") \
    X(STR_MSG_PROGRAMMING_DEVICE, "Programming device") \
    X(STR_MSG_GENERATING_REPORT, "Generating report") \
    X(STR_MSG_PROGRAMMATION_END, "Programming completed") \
    X(STR_MSG_GENERATION_REPORT_ERROR, "Generation report error") \
    X(STR_MSG_RETRIEVING_FILE_SIZE, "Retrieving file size") \
    X(STR_MSG_UPLOADING_APPLICATION_FILE, "Uploading application file") \
    X(STR_MSG_UPLOADING_ZAVI_FILE, "Uploading ZAVI pages file") \
    X(STR_MSG_UPLOADING_ERROR, "Uploading error") \
    X(STR_MSG_UPLOAD_OK, "Upload OK!") \
    X(STR_MSG_HW_FAMILY_UNKNOWN, "Hardware family unknown!") \
    X(STR_MSG_PROCEED_WITH_DOWNLOAD, "Do you want to proceed with the download?")

// This expansion uses only the identifier and drops the default, so a header included in many
// sources creates no second definition. Each row but the last must end in a backslash, with
// nothing after it. A // comment between rows would swallow the rows below it, because lines are
// joined before comments are removed.
#define KELMO_DECLARE_ENGINE_TEXT(id, text) extern KELMO::Str id;
// The variables are plain, writable strings without a lock of their own, so replacing a default by
// its translation must not overlap a read in another thread. Code should refer to the identifier
// and not compare against the English wording, which holds only until the translation is loaded.
KELMO_ENGINE_TEXTS(KELMO_DECLARE_ENGINE_TEXT)
#undef KELMO_DECLARE_ENGINE_TEXT

inline constexpr int engineTextCount = 73;

} // namespace KELMO::CTRLORB
