#pragma once

class ProductionReport;

// A production line's Qt messages, from before the application object exists
// to the end of the process: a good run writes nothing to standard error, so
// Qt's warnings go to the trace log. Two messages end the line at once with
// "ERROR" and Qt's words in its report, after the download engine has been
// asked to stop and given its time to release the controller: a fatal one
// (also on standard error, as Qt writes it), and a thread Qt could not start,
// whose work Qt would otherwise wait for without end. An outcome the run has
// told already is left as it is.
void routeProductionQtMessages(const ProductionReport& report);
