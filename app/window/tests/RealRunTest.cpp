#include "OperationFixture.h"

#include "app/window/Controls.h"

#include "platform/Clock.h"
#include "sim/Controller.h"
#include "texts/Commonlangstr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <regex>

using namespace window_testing;
using platform::MessageKind;

namespace {

// A download mode 0 product as the simulator's controller is built.
const char* const processor =
    "<InitRam>0x2000</InitRam><UseEraseChip>1</UseEraseChip><EraseChipTimeout>20000</EraseChipTimeout>"
    "<BIROMRate>9600</BIROMRate><KernelRate>115200</KernelRate><FlashBaseAddr>0x080000</FlashBaseAddr>"
    "<TimeActiveReset>100</TimeActiveReset><Kernel>..\\Kernel\\k0.bin</Kernel><Blocks>"
    "<Block><Id>0</Id><From>0x0000</From><Length>0x1000</Length></Block>"
    "<Block><Id>1</Id><From>0x4000</From><Length>0x0800</Length></Block>"
    "<Block><Id>2</Id><From>0x8000</From><Length>0x2000</Length></Block></Blocks>";

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0x7F);
    return bytes;
}

} // namespace

class RealRun : public QObject {
    Q_OBJECT

    UserSettings userSettings;
    UserConfigFolder config;
    TemporaryLog log;
    ListedPorts ports{{{"/dev/ttyS4", "COM5"}}};

private slots:
    // Window, engine and controller together, the engine on virtual time.
    void downloadIntoTheSimulatedController() {
        AppTree tree;
        tree.catalogue(product("TK-100", 0, "<HW_FAMILY>TK1</HW_FAMILY>", processor));
        tree.write("Kernel/k0.bin", pattern(2048));
        const std::string image = pattern(0x1000 + 0x800 + 0x100);
        tree.write("Products/app.pxdb", image);

        platform::VirtualClock clock(1000);
        platform::ScopedClock installed(clock);
        sim::Controller controller(5);
        sim::Mode0Setup setup;
        setup.flashBase = 0x080000;
        setup.blocks = {{0, 0x1000}, {0x4000, 0x800}, {0x8000, 0x2000}};
        controller.setMode0(setup);
        controller.setIdentity({"TK-100", "TK1", 1});

        EngineStatus status;
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        form.setChecked(form.chkUseExistingFile, false);
        form.edtBinaryFile->setText(q(tree.at("Products/app.pxdb")));
        QCOMPARE(form.cmbSelectComPort->currentText(), QStringLiteral("COM5"));
        form.show();
        QTest::mouseClick(form.bitBtnDownload, Qt::LeftButton);

        QVERIFY(waitInLoop([&] { return !texts(boxes, MessageKind::InfoBox).empty(); }));
        // The first operation on the port pulsed it.
        QCOMPARE(texts(boxes, MessageKind::Warning).size(), size_t{1});
        QCOMPARE(texts(boxes, MessageKind::Information),
                 std::vector<QString>{q(KELMO::STR_MSG_RECONNECT_THE_CONTROLLER_NOW)});
        const std::vector<QString> end = texts(boxes, MessageKind::InfoBox);
        QCOMPARE(end.size(), size_t{1});
        QVERIFY2(std::regex_match(end[0].toStdString(),
                                  std::regex("STR_MSG_DOWNLOAD_OK \nElapsed Time: [0-9]+ min and "
                                             "[0-9]+ sec!")),
                 qPrintable(end[0]));

        // The flash holds the image block after block, the rest erased.
        const sim::Flash flash = controller.flash();
        std::size_t at = 0;
        for (std::size_t b = 0; b < setup.blocks.size(); ++b) {
            bVect expected(setup.blocks[b].length, 0xFF);
            for (std::size_t i = 0; i < expected.size() && at < image.size(); ++i)
                expected[i] = static_cast<unsigned char>(image[at++]);
            QVERIFY2(flash.block(b) == expected, qPrintable(QString("block %1").arg(b)));
        }

        QCOMPARE(form.lblConnectedController->text(), QStringLiteral("TK-100 (HwF: TK1)"));
        QCOMPARE(form.progressBar->value(), 1000);
        QCOMPARE(form.lblPhaseMessage->text(), q(KELMO::STR_MSG_FINISHED + ": STR_MSG_DOWNLOAD_OK"));
        QVERIFY(!form.timer->isActive());
        QVERIFY(form.bitBtnDownload->isEnabled());
        QCOMPARE(form.lastComPortNumber, 5);
    }
};

QTEST_MAIN(RealRun)
#include "RealRunTest.moc"
