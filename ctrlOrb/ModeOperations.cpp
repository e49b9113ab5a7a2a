/*
 * Answers from fixed rules; an operation not tested here counts as present in every mode.
 */
#include "ModeOperations.h"

#include "DwlTypes.h"

namespace KELMO::CTRLORB {

bool modeHasOperation(int op, int downloadMode) {
    if (op == DwlOp::Upload) return downloadMode == 1 || downloadMode == 2;
    if (op == DwlOp::DownloadWeb) return downloadMode == 2;
    return true;
}

} // namespace KELMO::CTRLORB
