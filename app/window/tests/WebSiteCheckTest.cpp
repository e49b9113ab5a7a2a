/*
 * Tests the checks that a form applies to a web site, given either as a folder or as one file:
 * that it exists as the kind asked for, its size, and the names of its files. One form is built
 * before the first test and shared, while each test lays out its files in an AppTree of its own
 * and passes false for a folder or true for a single file. An empty refusal text means that the
 * site is accepted. The settings, log and message boxes are redirected before the form is built,
 * so it touches nothing of the user's.
 */
#include "WindowFixture.h"

#include <QTest>

#include <sys/stat.h>

using namespace window_testing;

namespace {

// The largest size still accepted, in bytes; it divides by 4 without a remainder, so the halves
// and quarters below add up exactly.
constexpr std::uintmax_t limit = 2097152;

// A file of the given size without writing it all.
void sized(const AppTree& tree, const std::string& relative, std::uintmax_t size) {
    // resize_file needs an existing file, so an empty one is written first, which also creates the
    // parent folders.
    tree.write(relative, "");
    fs::resize_file(tree.path(relative), size);
}

QString u(const KELMO::Str& text) {
    return q(text);
}

} // namespace

class WebSiteCheck : public QObject {
    Q_OBJECT

    UserSettings settings;
    // Members are built in the order declared and destroyed in reverse, so these redirections are
    // in place before the form exists and outlast it.
    TemporaryLog log;
    RecordedBoxes boxes;
    AppTree empty;
    std::unique_ptr<TfrmFendra> form;

private slots:
    void initTestCase() { form = std::make_unique<TfrmFendra>(empty.appDir()); }
    void cleanupTestCase() { form.reset(); }

    void folderSizeCountsFilesAtEveryDepth_data() {
        QTest::addColumn<qulonglong>("extra");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("exactly the limit") << qulonglong{0} << QString();
        QTest::newRow("one byte more")
            << qulonglong{1} << QStringLiteral("The folder exceeds the maximum allowed size");
    }

    // The four sizes are 1048576 + 524288 + 524278 + 10 + extra, so extra 0 gives 2097152 and
    // extra 1 gives 2097153. Leaving out a nested or hidden file would make the sum fall short.
    void folderSizeCountsFilesAtEveryDepth() {
        QFETCH(qulonglong, extra);
        QFETCH(QString, refusal);
        AppTree tree;
        sized(tree, "site/index.htm", limit / 2);
        sized(tree, "site/img/deep/logo.jpg", limit / 4);
        sized(tree, "site/.hidden", limit / 4 - 10);
        sized(tree, "site/img/tail.bin", 10 + extra);
        const KELMO::Str site = tree.at("site");

        QCOMPARE(form->folderSize(site.toUnicodeString()),
                 static_cast<std::int64_t>(limit + extra));
        // Despite its name this answers whether the size is over the limit, not the size itself.
        QCOMPARE(form->fileOrFolderSize(site.toUnicodeString(), false), extra > 0);
        QCOMPARE(u(form->webSiteRefusal(site, false)), refusal);
    }

    void singleFileSize_data() {
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("exactly the limit") << qulonglong{limit} << false;
        QTest::newRow("one byte more") << qulonglong{limit + 1} << true;
    }

    void singleFileSize() {
        QFETCH(qulonglong, size);
        QFETCH(bool, tooLarge);
        AppTree tree;
        sized(tree, "page.htm", size);
        QCOMPARE(form->fileOrFolderSize(tree.at("page.htm").toUnicodeString(), true), tooLarge);
        QCOMPARE(form->webSiteRefusal(tree.at("page.htm"), true).empty(), !tooLarge);
    }

    // Following site/self would never end, and following site/big would add a file that alone is
    // over the limit. The expected 200 is index.htm's 100 bytes plus 100 for again.htm, a link to
    // a file, which counts with its target's size.
    void folderLinksAreNeverFollowedSoALoopEnds() {
        AppTree tree;
        sized(tree, "site/index.htm", 100);
        sized(tree, "big/huge.bin", limit + 1);
        fs::create_directory_symlink(tree.path("site"), tree.path("site/self"));
        fs::create_directory_symlink(tree.path("big"), tree.path("site/big"));
        fs::create_symlink(tree.path("site/index.htm"), tree.path("site/again.htm"));
        QCOMPARE(form->folderSize(tree.at("site").toUnicodeString()),
                 std::int64_t{200}); // the linked file counts
        QCOMPARE(u(form->webSiteRefusal(tree.at("site"), false)), QString());
    }

    void namesThatWillBeSentMustFit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        const QString tooLong = QStringLiteral("The name of a file exceeds 24 characters");
        QTest::newRow("24 bytes") << QString(24, 'a') << QString();
        QTest::newRow("25 bytes") << QString(25, 'a') << tooLong;
        // The limit is on UTF-8 bytes: each é takes two, so 20 + 4 = 24 still fits while 21 + 4 =
        // 25 does not.
        QTest::newRow("24 bytes in 22 characters")
            << QString(20, 'a') + QStringLiteral("\u00e9\u00e9") << QString();
        QTest::newRow("25 bytes in 23 characters")
            << QString(21, 'a') + QStringLiteral("\u00e9\u00e9") << tooLong;
        QTest::newRow("a colon")
            << QStringLiteral("a:b.htm")
            << QStringLiteral(
                   "The name of a file holds a character the controller does not accept: a:b.htm");
        QTest::newRow("a line break")
            << QStringLiteral("a\nb.htm")
            << QStringLiteral(
                   "The name of a file holds a character the controller does not accept: a\nb.htm");
    }

    // The same name goes through the folder check and the single file check, which must give the
    // same text. The file holds one byte, so its size cannot be the cause of a refusal.
    void namesThatWillBeSentMustFit() {
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        AppTree tree;
        const std::string file = "site/" + name.toStdString();
        tree.write(file, "x");
        QCOMPARE(u(form->webSiteRefusal(tree.at("site"), false)), refusal);
        QCOMPARE(u(form->webSiteRefusal(tree.at(file), true)), refusal);
        QCOMPARE(form->webFileNamesFit(tree.at("site").toUnicodeString(), false),
                 refusal.isEmpty());
    }

    // The hidden file, the file in a subfolder and the subfolder itself all have names over 24
    // bytes, yet the site is accepted: only visible files directly in the folder have their names
    // checked.
    void namesThatAreNotSentAreNotExamined() {
        AppTree tree;
        tree.write("site/index.htm", "x");
        tree.write("site/." + std::string(30, 'h'), "x");
        tree.write("site/sub/" + std::string(30, 's'), "x");
        fs::create_directories(tree.path("site/" + std::string(30, 'd')));
        QCOMPARE(u(form->webSiteRefusal(tree.at("site"), false)), QString());
        tree.write("empty/.keep", "");
        QCOMPARE(u(form->webSiteRefusal(tree.at("empty"), false)), QString());
    }

    void missingPathsAreRefusedFirst() {
        AppTree tree;
        // This name is too long as well, so the expected text shows that existence and kind are
        // checked before names.
        tree.write("site/" + std::string(30, 'a'), "x");
        ::mkfifo(tree.path("pipe").c_str(), 0600);
        const QString missing = QStringLiteral("The selected folder/file does not exists!");
        QCOMPARE(u(form->webSiteRefusal(tree.at("gone"), false)), missing);
        QCOMPARE(u(form->webSiteRefusal(tree.at("gone.htm"), true)), missing);
        QCOMPARE(u(form->webSiteRefusal(tree.at("site"), true)),
                 missing); // a folder is no single file
        QCOMPARE(u(form->webSiteRefusal(tree.at("pipe"), true)), missing); // nor is a FIFO
        QCOMPARE(u(form->webSiteRefusal(tree.at("site/" + std::string(30, 'a')), false)), missing);
    }
};

QTEST_MAIN(WebSiteCheck)
#include "WebSiteCheckTest.moc"
