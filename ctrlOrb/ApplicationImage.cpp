/*
 * Stateless rules the job checks before opening a port, so a required but empty image ends the run
 * early.
 */
#include "ApplicationImage.h"

#include "DwlTypes.h"

namespace KELMO::CTRLORB {

bool sendsApplicationImage(int op, int downloadMode) {
    if (downloadMode == 0 || downloadMode == 1) return op == DwlOp::Download || op == DwlOp::DownloadZavi;
    return downloadMode == 2 && op == DwlOp::Download;
}

// False for every mode 2 operation, so an empty kernelImage passes there.
bool loadsKernel(int op, int downloadMode) {
    return ((downloadMode == 0 || downloadMode == 1) && (op == DwlOp::Download || op == DwlOp::DownloadZavi)) ||
           (downloadMode == 1 && op == DwlOp::Upload);
}

// Without a path, no colon is left dangling.
KELMO::Str emptyApplicationText(const KELMO::Str& path) {
    return path.empty() ? KELMO::Str("The application file is empty!") : "The application file is empty: " + path;
}

} // namespace KELMO::CTRLORB
