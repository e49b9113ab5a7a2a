/*
 * Declares one map and the text constants defined in SuiteTexts.cpp. A const object at namespace
 * scope is local to its source file by default; the extern declarations here, which SuiteTexts.cpp
 * includes, are what make each definition one shared object. Start-up order between source files
 * is not fixed, so the initialisers of another file's globals must not read these texts, though
 * they may take an address.
 */
#pragma once

#include "foundation/Str.h"

#include <map>

// Text constants of units the program shares with the programming suite (its code
// generator, the configuration form of the BMS modules, the hardware data, the join
// windows and the pages of the hardware wizard). Nothing in this program reads them;
// they keep their literal bytes for the whole run and are never translated.
namespace KELMO::suite {

namespace codeGen {
// Not const, unlike the texts, so the compiler does not stop an including file from changing it.
// Commonlangstr.cpp needs only its address, which is valid even before the map is built.
extern std::map<Str, Str> fileMap; // always empty
extern const Str structsHeaderFile;
// Holds a whole include line, whereas algorithmsHeaderFile is the bare file name; the browser pair
// below is split the same way.
extern const Str algorithmsHeaderInclude;
extern const Str algorithmsHeaderFile;
extern const Str algorithmsSourceFile;
extern const Str browserHeaderInclude;
extern const Str browserHeaderFile;
extern const Str globalVarsPrefix;
extern const Str bacnetMstpSourceFile;
extern const Str bacnetIpSourceFile;
extern const Str modbusTcpSourceFile;
extern const Str ethernetSourceFile;
extern const Str bacnetSourceFile;
extern const Str profileFile;
extern const Str profileVarsSourceFile;
extern const Str bmsPositionsSourceFile;
} // namespace codeGen

namespace bmsConfigForm {
extern const Str bacnetIp;
extern const Str modbusTcp;
extern const Str bacnetIpTitle;
extern const Str modbusTcpTitle;
extern const Str deviceInstanceRange;
extern const Str deviceNameRule;
} // namespace bmsConfigForm

namespace hwAvail {
extern const Str protocolNone;
extern const Str protocolModbusSlave;
extern const Str protocolModbusMaster;
extern const Str protocolDebugger;
extern const Str protocolBacnetMstp;
// Has the same value as the constant before it and needs a name of its own because both live in
// one namespace.
extern const Str protocolBacnetMstpAgain;
extern const Str protocolBacnetIp;
extern const Str protocolModbusTcp;
extern const Str protocolTcpIp;
} // namespace hwAvail

namespace hwGeneralData {
extern const Str zero;
extern const Str mb90fx;
extern const Str mb96fx;
} // namespace hwGeneralData

namespace joinAi {
extern const Str incompatibleSensor;
}

namespace joinAo {
extern const Str incompatibleActuator;
}

namespace joinBase {
// Names as short as these clash easily with locals and members, so they are better written with
// their namespace than brought in by a using directive.
extern const Str cmd;
extern const Str name;
extern const Str node;
extern const Str port;
extern const Str sensor;
extern const Str actuator;
} // namespace joinBase

namespace expertBase {
extern const Str endWizardQuestion;
}

namespace expertBye {
extern const Str completedKorVal;
extern const Str summary;
extern const Str notSavedYet;
extern const Str completedOrdano;
} // namespace expertBye

namespace expertController {
// The first two are alternatives for the opening line; introEnd completes either.
extern const Str introKorVal;
extern const Str introOrdano;
extern const Str introEnd;
extern const Str selectController;
} // namespace expertController

namespace expertExpansion {
extern const Str introLine1;
extern const Str introLine2;
extern const Str selectExpansions;
// expertPanel declares this name and incompatibleBus too, with other wording. With using
// directives for both namespaces the plain names would be ambiguous.
extern const Str sameAddress;
extern const Str incompatibleBus;
} // namespace expertExpansion

namespace expertMbmNetwork {
extern const Str nothingSelected;
extern const Str profileVersion;
// Ends in a byte above 0x7F, so its bytes show correctly only in a single-byte code page that has
// the degree sign there.
extern const Str profileNumber;
extern const Str differentAddress;
extern const Str networkTitle;
extern const Str addressUsed;
} // namespace expertMbmNetwork

namespace expertNetworkCan {
extern const Str canIntroLine1;
extern const Str canIntroLine2;
extern const Str canIntroLine3;
// Parallel to the three CAN lines; each set is meant to be read in order, as its first sentence
// spans two lines.
extern const Str expBusIntroLine1;
extern const Str expBusIntroLine2;
extern const Str expBusIntroLine3;
extern const Str internalCanNode;
extern const Str externalCanNode;
extern const Str expBusNode;
extern const Str noHardwareOnCan;
extern const Str noHardwareOnExpBus;
extern const Str nothingSelected;
extern const Str differentAddress;
// This and the three usedOn texts lack a subject; controllerAddress just below is a subject
// without a verb.
extern const Str usedByController;
extern const Str controllerAddress;
extern const Str usedOnInternalCan;
extern const Str usedOnExternalCan;
extern const Str usedOnExpBus;
} // namespace expertNetworkCan

namespace expertPanel {
extern const Str introLine1;
extern const Str introKorVal;
extern const Str introOrdano;
extern const Str selectPanels;
extern const Str sameAddress;
extern const Str incompatibleBus;
} // namespace expertPanel

namespace expertSerialPorts {
extern const Str title;
extern const Str introLine1;
extern const Str busEnabledIntro;
extern const Str uartsIntro;
// Begins a second, self-contained introduction of three lines that speaks of the Debug Utility
// where the first speaks of the debugger.
extern const Str shortIntroLine1;
extern const Str shortIntroLine2;
extern const Str shortIntroLine3;
extern const Str debuggerOnUart1;
extern const Str debuggerOnUart2;
extern const Str debugUtilityOnUart1;
extern const Str debugUtilityOnUart2;
extern const Str modbusMasterOnUart1;
extern const Str modbusMasterOnUart2;
extern const Str bacnetMstpOnUart1;
extern const Str bacnetMstpOnUart2;
extern const Str noModbusMasterProfile;
extern const Str bacnetIpOnEthernet;
extern const Str bacnetOrWebServer;
} // namespace expertSerialPorts

namespace expertWelcome {
extern const Str welcome;
// Pairs with introKorValEnd, as introOrdano does with introOrdanoEnd; a sentence runs across each
// pair.
extern const Str introKorVal;
extern const Str introKorValEnd;
extern const Str introOrdano;
extern const Str introOrdanoEnd;
} // namespace expertWelcome

} // namespace KELMO::suite
