// Longer translations never draw a text over another control: a pseudo-translation
// lengthens every English text of the demo's "Language.db" by half, and in every
// state of the full and the compact layout each caption fits where it is drawn,
// or is cut at its edge with the whole caption as its tool tip, and no control
// with a caption reaches into another. A caption is cut only where no room is
// left beside it: hidden controls and empty gaps are room.
#include "app/window/tests/WindowFixture.h"

#include "app/Startup.h"
#include "app/window/Controls.h"

#include "ctrlOrb/EngineTexts.h"
#include "foundation/Language.h"
#include "texts/Commonlangstr.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <sqlite3.h>

using namespace window_testing;

namespace {

const fs::path demoSet = fs::path(FENDRA_DEMO_APP_DIR).parent_path().parent_path();

// A text half as long again, with the look of a language of accented letters:
// each vowel accented, then its first half once more.
QString lengthened(const QString& english) {
    static const QString plain = "aeiouAEIOU";
    static const QString accented = QString::fromUtf8("äëïöüÄËÏÖÜ");
    QString text = english + english.left((english.size() + 1) / 2);
    for (QChar& c : text)
        if (const qsizetype at = plain.indexOf(c); at >= 0) c = accented[at];
    return text;
}

// The demo's database with the pseudo-translation as its German column.
void writePseudoTranslation(const fs::path& database) {
    fs::create_directories(database.parent_path());
    fs::copy_file(demoSet / "Language" / "Language.db", database);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_create_function(
        db, "lengthened", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context* context, int, sqlite3_value** values) {
            const auto* english = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
            const QByteArray text = lengthened(QString::fromUtf8(english ? english : "")).toUtf8();
            sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT);
        },
        nullptr, nullptr);
    char* error = nullptr;
    const int rc =
        sqlite3_exec(db, "UPDATE Translation SET Ger = lengthened(Eng)", nullptr, nullptr, &error);
    const QString why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(why));
}

// A program's tree with the demo's catalogue, files and pictures.
void copyDemoSet(const AppTree& tree) {
    fs::create_directories(tree.path("Config"));
    fs::copy_file(demoSet / "Config" / "hwconfig.xml", tree.path("Config/hwconfig.xml"));
    for (const char* folder : {"Products", "Images"})
        fs::copy(demoSet / folder, tree.path(folder), fs::copy_options::recursive);
}

// How a control with a caption may grow into the room beside it.
enum class Grows { Not, Right, Left, BothWays };

// A control that shows a caption, with the caption as it is drawn and the
// width it has there.
struct Caption {
    QString whole;
    QString shown;
    int room;
    bool cutAtTheLeft; // a text whose end matters more keeps it
    Grows grows;
};

std::optional<Caption> captionOf(QWidget* control) {
    if (auto* label = dynamic_cast<TLabel*>(control))
        return Caption{label->text(), label->shownCaption(), label->contentsRect().width(),
                       label->keepsEnd(),
                       label->alignment() & Qt::AlignRight ? Grows::Left : Grows::Right};
    // A group's caption has the width of its frame.
    if (auto* box = dynamic_cast<TGroupBox*>(control))
        return Caption{box->title(), box->shownCaption(), box->width() - 16, false, Grows::Not};
    const auto button = [](auto* typed, Grows grows) {
        return Caption{typed->text(), typed->shownCaption(), typed->captionRoom(), false, grows};
    };
    if (auto* check = dynamic_cast<TCheckBox*>(control)) return button(check, Grows::Right);
    if (auto* radio = dynamic_cast<TRadioButton*>(control)) return button(radio, Grows::Right);
    if (auto* push = dynamic_cast<TButton*>(control)) return button(push, Grows::BothWays);
    return std::nullopt;
}

// The free stretch of a control's row it could grow into: up to the shown
// controls beside it, a small gap kept, else to its parent's edge, the margin the
// design keeps there taken off.
std::pair<int, int> freeStretch(QWidget* control, Grows grows) {
    constexpr int gap = 4;
    constexpr int margin = 8;
    const QRect place = control->geometry();
    int left = grows == Grows::Right ? place.left() : margin;
    int right =
        grows == Grows::Left ? place.right() : control->parentWidget()->width() - 1 - margin;
    for (QWidget* other :
         control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect there = other->geometry();
        if (other == control || other->isHidden() || there.bottom() < place.top() ||
            there.top() > place.bottom())
            continue;
        if (there.left() > place.right()) right = std::min(right, there.left() - 1 - gap);
        if (there.right() < place.left()) left = std::max(left, there.right() + 1 + gap);
    }
    return {left, right};
}

QString nameOf(QWidget* control) {
    const std::optional<Caption> caption = captionOf(control);
    return QString("%1 \"%2\" at %3,%4 %5x%6")
        .arg(control->metaObject()->className(), caption ? caption->whole : QString())
        .arg(control->x())
        .arg(control->y())
        .arg(control->width())
        .arg(control->height());
}

// The tool tip the control shows where the mouse rests on its caption.
QString toolTipOf(QWidget* control) {
    QToolTip::hideText();
    const QPoint at(10, 4);
    QHelpEvent help(QEvent::ToolTip, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Checks every caption of the window as it is now; counts the captions that are cut.
void checkCaptions(TfrmFendra& form, const QString& state, int& cut) {
    QCoreApplication::processEvents();
    std::vector<QWidget*> shown;
    for (QWidget* control : form.findChildren<QWidget*>())
        if (control->isVisibleTo(&form)) shown.push_back(control);
    for (QWidget* control : shown) {
        const std::optional<Caption> caption = captionOf(control);
        if (!caption || caption->whole.isEmpty()) continue;
        const QString where = state + ": " + nameOf(control);
        // Where it is drawn, the caption fits: nothing of it is lost at an edge unmarked.
        QVERIFY2(control->fontMetrics().horizontalAdvance(caption->shown) <= caption->room,
                 qPrintable(where + " shows \"" + caption->shown + "\""));
        if (caption->shown != caption->whole) {
            ++cut;
            const QChar ellipsis(0x2026);
            QVERIFY2(caption->cutAtTheLeft ? caption->shown.startsWith(ellipsis)
                                           : caption->shown.endsWith(ellipsis),
                     qPrintable(where + " shows \"" + caption->shown + "\""));
            QCOMPARE(toolTipOf(control), caption->whole);
            // Cut only where the whole caption had no room beside the control.
            if (caption->grows != Grows::Not) {
                const int needed = control->width() - caption->room +
                                   control->fontMetrics().horizontalAdvance(caption->whole);
                const auto [left, right] = freeStretch(control, caption->grows);
                QVERIFY2(needed > right - left + 1,
                         qPrintable(QString("%1 is cut, with %2 free of the %3 it needs")
                                        .arg(where)
                                        .arg(right - left + 1)
                                        .arg(needed)));
            }
        }
        // No control with a caption reaches into another control beside it.
        for (QWidget* other : shown)
            if (other != control && other->parentWidget() == control->parentWidget())
                QVERIFY2(!other->geometry().intersects(control->geometry()),
                         qPrintable(where + " overlaps " + nameOf(other)));
    }
}

void choose(TfrmFendra& form, const QString& product) {
    form.cmbProductType->setCurrentIndex(form.cmbProductType->findText(product));
    form.cmbProductTypeChange(&form);
}

// Checks the layout's captions in its states; counts the captions that are cut.
int checkLayout(TfrmFendra& form, const QString& layout) {
    int cut = 0;
    // The status area as an operation fills it.
    const auto operationTexts = [&form](const QString& state, int& cut) {
        form.lblConnectedController->setCaption(QStringLiteral("TK-200 (HwF: TK2)"));
        form.lblPhaseMessage->setCaption(
            q(KELMO::STR_MSG_FINISHED + ": " + KELMO::CTRLORB::STR_MSG_DOWNLOAD_OK));
        checkCaptions(form, state + " with an operation's texts", cut);
    };
    if (layout != "full") {
        form.production = layout == "production";
        form.compactLayout();
        checkCaptions(form, layout, cut);
        operationTexts(layout, cut);
        return cut;
    }
    // Each state of the full layout shows other controls of the selection.
    choose(form, "TK-100");
    form.setChecked(form.optActionDownload, true);
    form.setChecked(form.chkUseExistingFile, true);
    form.lstExistingBinaryFile->topLevelItem(0)->setSelected(true);
    checkCaptions(form, "download from the list", cut);
    form.setChecked(form.chkUseExistingFile, false);
    checkCaptions(form, "download of a chosen file", cut);
    form.setChecked(form.optActionUpload, true);
    checkCaptions(form, "upload", cut);
    choose(form, "TK-200");
    form.setChecked(form.optActionDownload, true);
    checkCaptions(form, "mode 1 with its program modes", cut);
    choose(form, "TK-300E");
    form.setChecked(form.optActionDownload_WEB, true);
    checkCaptions(form, "web site folder", cut);
    form.setChecked(form.rbDownloadSingle_WEB, true);
    checkCaptions(form, "web site file", cut);
    operationTexts("full", cut);
    return cut;
}

} // namespace

class TranslatedLayout : public QObject {
    Q_OBJECT

    UserSettings settings;
    TemporaryLog log;

private slots:
    void cleanup() {
        KELMO::deleteLanguageDB();
        settings.setLanguage(std::nullopt);
        settings.setServiceLevel(std::nullopt);
    }

    void thePseudoTranslationLengthensByHalf() {
        QCOMPARE(lengthened("Download"), QString::fromUtf8("DöwnlöädDöwn"));
        QCOMPARE(lengthened("Abort"), QString::fromUtf8("ÄbörtÄbö"));
    }

    // The English texts all fit whole; the longer ones fit cut, and some are. The
    // service level 2 shows every control a product may have; the level 0 hides
    // some beside long captions (the hardware check beside the flash check, the
    // program modes beside the full download, the retry count beside the step).
    void noTextIsDrawnOverAnotherControl_data() {
        QTest::addColumn<bool>("pseudo");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("serviceLevel");
        for (const char* level : {"2", "0"})
            for (const bool pseudo : {false, true})
                for (const char* layout : {"full", "compact", "production"})
                    QTest::newRow(qPrintable(
                        QString("%1, %2, service level %3")
                            .arg(pseudo ? "pseudo-translation" : "English", layout, level)))
                        << pseudo << QString(layout) << QString(level);
    }

    void noTextIsDrawnOverAnotherControl() {
        QFETCH(bool, pseudo);
        QFETCH(QString, layout);
        QFETCH(QString, serviceLevel);
        settings.setServiceLevel(serviceLevel);
        AppTree tree;
        copyDemoSet(tree);
        if (pseudo) {
            writePseudoTranslation(tree.path("Language/Language.db"));
            settings.setLanguage(QStringLiteral("Ger"));
        } else {
            fs::copy(demoSet / "Language", tree.path("Language"), fs::copy_options::recursive);
        }
        prepareLanguage(tree.appDir());
        RecordedBoxes boxes;
        TfrmFendra form(tree.appDir());
        form.show();
        // The texts in place are the ones the row names.
        QCOMPARE(form.bitBtnClose->text(), pseudo ? lengthened("Close") : QStringLiteral("Close"));

        const int cut = checkLayout(form, layout);
        if (pseudo)
            QVERIFY(cut > 0); // the test saw captions that no longer fit
        else
            QCOMPARE(cut, 0);
    }
};

QTEST_MAIN(TranslatedLayout)
#include "TranslatedLayoutTest.moc"
