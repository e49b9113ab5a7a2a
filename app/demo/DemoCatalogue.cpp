/*
 * Holds the demo's product table and turns it into files below a root folder: the catalogue XML,
 * application files, kernels and a small web site. writeCatalogue walks demoProducts once,
 * appending each product's XML to a string while writing that product's files. File contents come
 * from pattern, seeded by seedOf from names, so repeated runs give identical bytes. The catalogue
 * itself is written last, after the other files made here.
 */
#include "DemoSet.h"

#include <cstdint>

namespace demo {
namespace {

// Flash layout, rates and addresses of a mode 0 controller as the simulator plays it.
// The demo controller follows the line's rate, so each product's boot and kernel
// rates differ from each other and from the identity read's 19200.
const char* const mode0Processor =
    "<Name>KV16</Name><InitRam>0x2000</InitRam><PrgModeNumLine>0</PrgModeNumLine>"
    "<UseEraseChip>1</UseEraseChip><EraseChipTimeout>20000</EraseChipTimeout>"
    "<BIROMRate>9600</BIROMRate><KernelRate>115200</KernelRate>"
    "<FlashBaseAddr>0x080000</FlashBaseAddr><TimeActiveReset>2000</TimeActiveReset>"
    "<GeneralTimeOut>5000</GeneralTimeOut><Blocks>"
    "<Block><Id>0</Id><From>0x0000</From><Length>0x1000</Length></Block>"
    "<Block><Id>1</Id><From>0x4000</From><Length>0x0800</Length></Block>"
    "<Block><Id>2</Id><From>0x8000</From><Length>0x2000</Length></Block></Blocks>";

// The mode 1 kernel names flash addresses in three bytes: the flash lies below 16 MiB.
const char* const mode1Processor =
    "<Name>KV32</Name><InitRam>0x20000000</InitRam><PrgModeNumLine>1</PrgModeNumLine>"
    "<BIROMRate>57600</BIROMRate><KernelRate>115200</KernelRate>"
    "<MinFLASH>0x080000</MinFLASH><MaxFLASH>0x0BFFFF</MaxFLASH>"
    "<FlashBaseAddr>0x080000</FlashBaseAddr><TimeActiveReset>1500</TimeActiveReset>"
    "<GeneralTimeOut>5000</GeneralTimeOut><Blocks>"
    "<Block><Id>0</Id><From>0x0000</From><Length>0x20000</Length></Block>"
    "<Block><Id>1</Id><From>0x20000</From><Length>0x20000</Length></Block></Blocks>";

// No rates or flash blocks here; the mode 2 product also has an empty kernel name, so its element
// gets no Kernel entry.
const char* const mode2Processor = "<Name>KV64</Name><TimeActiveReset>3000</TimeActiveReset>"
                                   "<GeneralTimeOut>8000</GeneralTimeOut>";

// Bytes that differ from file to file, the same on every build.
std::string pattern(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // A linear congruential step; the unsigned product wraps modulo 2^32, which is well
        // defined.
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are used because the low bits of such a generator repeat after short
        // periods: the lowest merely alternates.
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// The 32-bit FNV-1a hash. std::hash would not do, as its values may differ between standard
// libraries.
std::uint32_t seedOf(const std::string& text) {
    std::uint32_t seed = 2166136261u;
    for (const char c : text)
        seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
    return seed;
}

std::string flag(const char* element, bool value) {
    return std::string("<") + element + ">" + (value ? "1" : "0") + "</" + element + ">";
}

// The texts go in unescaped, so a table entry must not contain "&" or "<"; only processor is meant
// to carry markup. An empty kernel name leaves the Kernel element out.
std::string productElement(const DemoProduct& p) {
    std::string xml =
        "  <PRODUCT>\n    <NAME>" + p.name + "</NAME>\n    <KORVAL_NAME>" + p.korvalName +
        "</KORVAL_NAME>\n    <DESC>" + p.description + "</DESC>\n    <FW_DIR_NAME>" + p.folder +
        "</FW_DIR_NAME>\n    <IMG_FILE>" + p.picture + "</IMG_FILE>\n    <HW_FAMILY>" + p.hwFamily +
        "</HW_FAMILY>\n    " + flag("BMS_COPLA", false) + flag("ETHERNET", p.ethernet) +
        flag("ENABLE_SW", p.enabled) + "\n    <PROCESSOR><DownloadMode>" +
        std::to_string(p.downloadMode) + "</DownloadMode>" + p.processor;
    // The catalogue writes its paths with "\".
    if (!p.kernel.empty()) xml += "<Kernel>..\\Kernel\\" + p.kernel + "</Kernel>";
    return xml + "</PROCESSOR>\n  </PRODUCT>\n";
}

} // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// order counts: writeSettingsWhenAbsent stores a position among the enabled products, which is 0
// while TK100 stands first.
const std::vector<DemoProduct>& demoProducts() {
    static const std::vector<DemoProduct> products{
        {"TK100",
         "TK-100",
         "Compact controller with 16 inputs and outputs.\nProgrammed through its boot ROM "
         "(download mode 0).",
         "TK100",
         "tk100.jpg",
         "TK1",
         false,
         true,
         0,
         "kernel_tk100.bin",
         mode0Processor,
         {{"1.0", "tk100_app.pxdb", 9000},
          {"1.1", "tk100_app.pxdb", 9500},
          {"1.1", "tk100_app.bin", 9500}}},
        {"TK200",
         "TK-200",
         "Modular controller for air handling units.\nProgrammed through its boot ROM with flash "
         "check (download mode 1).",
         "TK200",
         "tk200.jpg",
         "TK2",
         false,
         true,
         1,
         "kernel_tk200.bin",
         mode1Processor,
         {{"2.0", "tk200_app.pxdb", 40000}, {"2.1", "tk200_app.pxdb", 42000}}},
        {"TK300E",
         "TK-300E",
         "Controller with Ethernet and web server.\nProgrammed through its file shell (download "
         "mode 2).",
         "TK300E",
         "tk300e.jpg",
         "TK3",
         true,
         true,
         2,
         "",
         mode2Processor,
         {{"3.0", "tk300e_app.pxdb", 60000}, {"3.0", "tk300e_app.pxde", 20000}}},
        {"TK050",
         "TK-050",
         "Withdrawn product: listed in the catalogue, never offered.",
         "TK050",
         "tk050.jpg",
         "TK0",
         false,
         false,
         0,
         "kernel_tk100.bin",
         mode0Processor,
         {{"0.9", "tk050_app.pxdb", 4000}}},
    };
    return products;
}

void writeCatalogue(const std::filesystem::path& root) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HWCONFIG>\n  "
                      "<CURRENTVERSION>10.0</CURRENTVERSION>\n"
                      "  <PRODUCTS>\n";
    for (const DemoProduct& product : demoProducts()) {
        xml += productElement(product);
        // Version folder and name together make the path, such as
        // Products/TK100/1.1/tk100_app.bin, and also the seed, so the 1.0 and 1.1 files of one
        // name differ in content as well as in size.
        for (const DemoFile& file : product.files)
            writeFile(root / "Products" / product.folder / file.version / file.name,
                      pattern(file.size, seedOf(file.version + file.name)));
        // TK100 and TK050 name the same kernel, which is therefore written twice; the seed is the
        // kernel's name alone, so the second write repeats the same 2048 bytes.
        if (!product.kernel.empty())
            writeFile(root / "Kernel" / product.kernel, pattern(2048, seedOf(product.kernel)));
    }
    // A small web site for the Ethernet product.
    const std::filesystem::path site = root / "Products" / "TK300E" / "WebSite";
    writeFile(site / "index.htm", "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head>"
                                  "<body><h1>TK-300E</h1></body></html>\n");
    writeFile(site / "style.css", "h1 { color: navy; }\n");
    xml += "  </PRODUCTS>\n</HWCONFIG>\n";
    // writeFile exits on a failed write, so an earlier failure leaves no new catalogue that would
    // mark the set complete.
    writeFile(root / "Config" / "hwconfig.xml", xml);
}

} // namespace demo
