/*
 * Defines the map and the text constants that SuiteTexts.h declares, in one namespace per unit.
 * They are built at start-up from plain literals and do not depend on each other.
 * Commonlangstr.cpp takes the address of codeGen::fileMap, and that one reference pulls this
 * object file, with all its texts, into a program that links it from a library. Texts moved to
 * another source file would lose that hold.
 */
#include "SuiteTexts.h"

// Built in this order at start-up and destroyed in the reverse order at exit.
namespace KELMO::suite {

namespace codeGen {
// Must stay defined in this file, since its address is what keepSuiteTexts holds. As the first
// definition it is built before the texts and destroyed after them.
std::map<Str, Str> fileMap;
const Str structsHeaderFile("Structs.h");
// A complete directive with its quotes, then two line ends, which leave one blank line after it.
// The file name is written out again in the next constant, so a rename has to change both.
const Str algorithmsHeaderInclude("#include \"Algorithms.h\"\n\n");
const Str algorithmsHeaderFile("Algorithms.h");
const Str algorithmsSourceFile("Algorithms.c");
// Same form as the include text above; its file name is repeated in browserHeaderFile.
const Str browserHeaderInclude("#include \"AlgoBrowser.h\"\n\n");
const Str browserHeaderFile("AlgoBrowser.h");
const Str globalVarsPrefix("GVars_");
const Str bacnetMstpSourceFile("BacnetMstp.c");
const Str bacnetIpSourceFile("BacnetIp.c");
const Str modbusTcpSourceFile("ModbusTcp.c");
const Str ethernetSourceFile("EthernetTcpIp.c");
const Str bacnetSourceFile("Bacnet.c");
const Str profileFile("profile.zlb");
// Written out in full and not built from globalVarsPrefix, which has an underscore that this name
// lacks.
const Str profileVarsSourceFile("GVarsProfile.c");
const Str bmsPositionsSourceFile("BmsPositions.c");
} // namespace codeGen

namespace bmsConfigForm {
// The same characters as hwAvail::protocolBacnetIp, but a separate object: changing one leaves the
// other as it is. The same holds for modbusTcp and protocolModbusTcp.
const Str bacnetIp("BACnet IP");
const Str modbusTcp("Modbus TCP");
const Str bacnetIpTitle("BACnet IP Module Configuration");
// Spelled with a slash, unlike modbusTcp above, so the title cannot be put together from that
// name.
const Str modbusTcpTitle("Modbus/TCP Module Configuration");
// Stops after "is" with no space behind it; the limits themselves are not in the text.
const Str deviceInstanceRange("The range of values of Device Instance is");
const Str deviceNameRule("Device name must be non-empty and must has not null character");
} // namespace bmsConfigForm

namespace hwAvail {
const Str protocolNone("None");
// One word without a space, as is ModbusMaster, while "Modbus TCP" below has one; a comparison has
// to use the exact spelling.
const Str protocolModbusSlave("ModbusSlave");
const Str protocolModbusMaster("ModbusMaster");
const Str protocolDebugger("Debugger");
const Str protocolBacnetMstp("BACnet MS/TP");
// Equal to the text before it, so comparing values cannot tell the two apart; only the name or the
// address does.
const Str protocolBacnetMstpAgain("BACnet MS/TP");
const Str protocolBacnetIp("BACnet IP");
const Str protocolModbusTcp("Modbus TCP");
const Str protocolTcpIp("TCP/IP");
} // namespace hwAvail

namespace hwGeneralData {
// The character 0 as a text, not a number and not an empty text.
const Str zero("0");
const Str mb90fx("MB90FX");
const Str mb96fx("MB96FX");
} // namespace hwGeneralData

namespace joinAi {
const Str incompatibleSensor("Incompatible Sensor Type!");
}

namespace joinAo {
const Str incompatibleActuator("Incompatible Actuator Type!");
}

namespace joinBase {
// Lower-case single words, whose equally plain identifiers rely on the namespace to keep them
// apart from other names.
const Str cmd("cmd");
const Str name("name");
const Str node("node");
const Str port("port");
const Str sensor("sensor");
const Str actuator("actuator");
} // namespace joinBase

namespace expertBase {
const Str endWizardQuestion("Do you want to end the Hardware wizard?");
}

namespace expertBye {
// This and completedOrdano are alternatives for the two kinds of project; the two sentences
// between them name neither and fit both.
const Str completedKorVal("You have completed the choices of which hardware to use in your KOR-VAL Project.");
const Str summary("Here you can find a summary of your choices.");
const Str notSavedYet("Please remember that the settings will not be saved until you save the current project.");
const Str completedOrdano("You have completed the choices of which hardware to use in your Ordano Project.");
} // namespace expertBye

namespace expertController {
// The sentence breaks off after "best" and ends in introEnd, which serves both variants. Neither
// piece carries a space at the break.
const Str introKorVal("The controller is the core of the KOR_VAL. You can select the KOR-VAL controller that best");
const Str introOrdano("The controller is the core of the Ordano. You can select the Ordano controller that best");
const Str introEnd("matches your needs.");
const Str selectController("Please select the desired controller from the list below.");
} // namespace expertController

namespace expertExpansion {
// The second sentence runs on into introLine2, so the two lines make sense only together and in
// this order.
const Str introLine1("The expansions are boards that can extend the basic characteristics of the controller. It is possible");
const Str introLine2("to choose different expansion types. It is also possible to choose more than one expansion.");
const Str selectExpansions("Please select the desired expansions from the list below.");
const Str sameAddress("You cannot select two expansions with the same physical address");
const Str incompatibleBus("This expansion is not compatible with the selected bus");
} // namespace expertExpansion

namespace expertMbmNetwork {
const Str nothingSelected("Nothing device selected");
const Str profileVersion("Profile version");
// In UTF-8 the degree sign would be the two bytes C2 B0, so this text is not valid UTF-8. A hex
// escape also takes in every hex digit that follows: a digit added directly after B0 would become
// part of it.
const Str profileNumber("Modbus Master Profile N\xB0"); // the degree sign as one byte
const Str differentAddress("You must select a different address");
const Str networkTitle("Modbus Master Network");
// A sentence without its subject: it starts in lower case and names no address. The "has been
// used" texts of expertNetworkCan have the same form.
const Str addressUsed("has been used by another hardware in the Modbus Master network");
} // namespace expertMbmNetwork

namespace expertNetworkCan {
const Str canIntroLine1("For the CAN communication, you must set the default physical addresses of the selected");
const Str canIntroLine2("devices, in order for the master controller to manage the CAN network properly.");
const Str canIntroLine3("Please set the master controller and the hardware in the list of CAN physical addresses.");
// Cut at the same words as the CAN lines above: the first line ends in "selected", the second
// starts with "devices", and the third is a sentence of its own.
const Str expBusIntroLine1("For the ExpBUS, you must set the default physical addresses of the selected");
const Str expBusIntroLine2("devices, in order for the master controller to manage the ExpBUS network properly.");
const Str expBusIntroLine3("Please set the master controller and the hardware in the list of ExpBUS physical addresses.");
const Str internalCanNode("Internal CAN node");
const Str externalCanNode("External CAN node");
const Str expBusNode("ExpBUS node");
// One text for both CAN networks, although the node names above and the address messages below
// tell internal from external.
const Str noHardwareOnCan("No hardware selected on CANbus");
const Str noHardwareOnExpBus("No hardware selected on ExpBUS");
// Says "hardware" where the constant of the same name in expertMbmNetwork says "device";
// differentAddress, by contrast, is the same text in both.
const Str nothingSelected("Nothing hardware selected");
const Str differentAddress("You must select a different address");
const Str usedByController("has been used by the controller");
const Str controllerAddress("The address of controller");
const Str usedOnInternalCan("has been used by another hardware in the Internal CAN network");
const Str usedOnExternalCan("has been used by another hardware in the External CAN network");
const Str usedOnExpBus("has been used by another hardware in the ExpBUS network");
} // namespace expertNetworkCan

namespace expertPanel {
// Here the variants lie in the second line: this one ends in "different types" and either of the
// next two completes it.
const Str introLine1("The user interface is the set of display and keyboard. It is possible to choose between different types");
const Str introKorVal("of user interfaces to use in your KOR-VAL project.");
const Str introOrdano("of user interfaces to use in your Ordano project.");
const Str selectPanels("Please select the desired user interfaces from the list below.");
const Str sameAddress("You cannot select two panels with the same physical address");
const Str incompatibleBus("This panel is not compatible with the selected bus");
} // namespace expertPanel

namespace expertSerialPorts {
// The step number is part of the literal, so a change in the order of the pages has to be made
// here too.
const Str title("Hardware Expert - 3. Serial Ports");
const Str introLine1("Serial ports enable controllers to communicate with other devices.");
const Str busEnabledIntro("In the BUS ENABLED section, it is possible to enable/disable CAN and debugger.");
const Str uartsIntro("In the UARTS AND PROTOCOLS section, it is possible to select which protocol the controller supports.");
// Starts with the whole of introLine1 and goes straight on to the next sentence, so lines of the
// two introductions cannot be mixed without repeating or losing words.
const Str shortIntroLine1("Serial ports enable controllers to communicate with other devices. In the BUS ENABLED section,");
const Str shortIntroLine2("it is possible to enable/disable Debug Utility. In the SERIAL LINE AND BMS CONNECTIVITY section,");
const Str shortIntroLine3("it is possible to select which protocol the controller supports.");
// Four protocols times two ports give eight fixed texts. The port number is not filled in: a third
// UART would need four more.
const Str debuggerOnUart1("Debugger protocol has been already seleced on UART1");
const Str debuggerOnUart2("Debugger protocol has been already seleced on UART2");
const Str debugUtilityOnUart1("Debug Utility protocol has already been seleced on UART1");
const Str debugUtilityOnUart2("Debug Utility protocol has already been seleced on UART2");
const Str modbusMasterOnUart1("Modbus Master protocol has already been seleced on UART1");
const Str modbusMasterOnUart2("Modbus Master protocol has already been seleced on UART2");
const Str bacnetMstpOnUart1("BACnet MS/TP protocol has already been seleced on UART1");
const Str bacnetMstpOnUart2("BACnet MS/TP protocol has already been seleced on UART2");
const Str noModbusMasterProfile("No Modbus Master profile found!");
const Str bacnetIpOnEthernet("BACnet IP protocol has already been selected on Ethernet.");
const Str bacnetOrWebServer("BACnet and WebServer protocols are alternative.");
} // namespace expertSerialPorts

namespace expertWelcome {
const Str welcome("Welcome to Hardware Expert!");
// Both halves differ between the two kinds of project, so each beginning goes with the End text
// that follows it.
const Str introKorVal("Hardware Expert will help you to choose the best KOLV hardware for your");
const Str introKorValEnd("KOR-VAL Project. Please follow the steps.");
const Str introOrdano("Hardware Expert will help you to choose the best hardware for your");
const Str introOrdanoEnd("Ordano Project. Please follow the steps.");
} // namespace expertWelcome

} // namespace KELMO::suite
