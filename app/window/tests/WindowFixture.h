#pragma once

#include "app/window/SystemSerialPorts.h"
#include "app/window/WindowDialogs.h"
#include "app/window/wndFendra.h"

#include "foundation/Lzrw.h"
#include "foundation/TraceLog.h"
#include "platform/IniDocument.h"
#include "platform/MessagePresenter.h"
#include "platform/tests/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QString>
#include <QTimer>

#include <cstdlib>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace window_testing {

namespace fs = std::filesystem;

// A program's folder tree in a temporary folder: the program's folder "bin/"
// and beside it whatever the test writes (Config/, Products/, Images/Jpg/ ...).
class AppTree {
public:
    // The program's folder exists, so that paths through "bin/.." resolve.
    AppTree() { fs::create_directories(dir.path() / "bin"); }
    KELMO::Str appDir() const { return (dir.path() / "bin").string() + "/"; }
    fs::path path(const std::string& relative) const { return dir.path() / relative; }
    KELMO::Str at(const std::string& relative) const { return path(relative).string(); }

    void write(const std::string& relative, const std::string& bytes) const {
        fs::create_directories(path(relative).parent_path());
        std::ofstream(path(relative), std::ios::binary) << bytes;
    }
    void catalogue(const std::string& products, const std::string& version = "10.0") const {
        write("Config/hwconfig.xml", "<HW><CURRENTVERSION>" + version +
                                         "</CURRENTVERSION><PRODUCTS>" + products +
                                         "</PRODUCTS></HW>");
    }

    testing_support::TempDir dir;
};

// One catalogue product element; extra goes into the product, processor into PROCESSOR.
inline std::string product(const std::string& displayName, int downloadMode,
                           const std::string& extra = "", const std::string& processor = "") {
    return "<P><KORVAL_NAME>" + displayName + "</KORVAL_NAME>" + extra +
           "<PROCESSOR><DownloadMode>" + std::to_string(downloadMode) + "</DownloadMode>" +
           processor + "</PROCESSOR></P>";
}

// A whole file's bytes; "" when there is none.
inline std::string fileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The trace log in a temporary folder instead of beside the test program.
class TemporaryLog {
public:
    TemporaryLog() { KELMO::setLogFile(dir.file("trace.log")); }
    ~TemporaryLog() { KELMO::setLogFile(""); }
    TemporaryLog(const TemporaryLog&) = delete;
    TemporaryLog& operator=(const TemporaryLog&) = delete;
    // What the trace log holds so far.
    std::string text() const { return fileText(dir.file("trace.log")); }

private:
    testing_support::TempDir dir;
};

// The message boxes of the foundation, recorded instead of shown.
class RecordedBoxes {
public:
    struct Box {
        platform::MessageKind kind;
        QString text;
    };
    RecordedBoxes() {
        platform::setMessagePresenter(
            [this](platform::MessageKind kind, const std::u16string& text) {
                boxes.push_back({kind, QString::fromStdU16String(text)});
                if (whileOpen) whileOpen(Box(boxes.back())); // a box opened meanwhile may move it
            });
    }
    ~RecordedBoxes() { platform::setMessagePresenter({}); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    std::vector<Box> boxes;
    // Runs while a box is open, as the user would act before closing it.
    std::function<void(const Box&)> whileOpen;
};

// The user's program settings in a temporary folder, for the process: the
// user's configuration folder ($XDG_CONFIG_HOME), set before any thread of the
// test starts, and Qt's own path of the user's settings.
class UserSettings {
public:
    UserSettings() {
        if (const char* given = std::getenv("XDG_CONFIG_HOME")) earlier = given;
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(dir.path().string()));
    }
    ~UserSettings() {
        if (earlier)
            ::setenv("XDG_CONFIG_HOME", earlier->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    // A value of "operation" (the service level), or none.
    void setServiceLevel(const std::optional<QString>& value) {
        set(QStringLiteral("operation"), value);
    }
    void setLanguage(const std::optional<QString>& value) {
        set(QStringLiteral("Settings/Language"), value);
    }

private:
    // In the one file the program reads, in the configuration folder of the moment.
    void set(const QString& key, const std::optional<QString>& value) {
        const char* folder = std::getenv("XDG_CONFIG_HOME");
        QSettings settings(QString::fromStdString(folder ? folder : dir.path().string()) + "/TOLVEK/Fendra.ini",
                           QSettings::IniFormat);
        if (value)
            settings.setValue(key, *value);
        else
            settings.remove(key);
        settings.sync();
    }
    testing_support::TempDir dir;
    std::optional<std::string> earlier;
};

// The user's configuration folder, where the settings' key lives, in a
// temporary folder; set before any thread of the test starts.
class UserConfigFolder {
public:
    UserConfigFolder() { ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
    ~UserConfigFolder() { ::unsetenv("XDG_CONFIG_HOME"); }
    UserConfigFolder(const UserConfigFolder&) = delete;
    UserConfigFolder& operator=(const UserConfigFolder&) = delete;
    fs::path keyFile() const { return dir.path() / "fendra" / "settings.key"; }

private:
    testing_support::TempDir dir;
};

// The settings file's text, packed or plain.
inline std::string settingsText(const fs::path& path) {
    KELMO::Lzrw file;
    file.load(path.string());
    file.decompress();
    return std::string(file.begin(), file.end());
}

inline platform::IniDocument storedSettings(const fs::path& path) {
    return platform::IniDocument(settingsText(path));
}

// The COM ports the system lists, as the test says.
class ListedPorts {
public:
    explicit ListedPorts(std::vector<SystemSerialPort> ports) { set(std::move(ports)); }
    ~ListedPorts() { setSystemSerialPortSource({}); }
    ListedPorts(const ListedPorts&) = delete;
    ListedPorts& operator=(const ListedPorts&) = delete;
    void set(std::vector<SystemSerialPort> ports) {
        setSystemSerialPortSource([ports] { return ports; });
    }
};

// Dialogs answered from a queue; every request is recorded.
class FakeDialogs final : public WindowDialogs {
public:
    struct OpenRequest {
        QString filter;
        int filterIndex;
        QString folder;
        QString fileName;
    };
    struct FolderRequest {
        QString title;
        QString folder;
    };

    std::optional<FileChoice> openFile(QWidget*, const QString& filter, int filterIndex,
                                       const QString& folder, const QString& fileName) override {
        openRequests.push_back({filter, filterIndex, folder, fileName});
        return next(fileAnswers, std::optional<FileChoice>());
    }
    QString pickFolder(QWidget*, const QString& title, const QString& folder) override {
        folderRequests.push_back({title, folder});
        return next(folderAnswers, QString());
    }
    void openUrl(const QString& address) override { openedUrls.push_back(address); }
    bool confirmWarning(QWidget*, const QString& text) override {
        questions.push_back(text);
        return next(confirmAnswers, false);
    }

    std::deque<std::optional<FileChoice>> fileAnswers;
    std::deque<QString> folderAnswers;
    std::vector<OpenRequest> openRequests;
    std::vector<FolderRequest> folderRequests;
    std::vector<QString> openedUrls;
    std::deque<bool> confirmAnswers; // Cancel when empty
    std::vector<QString> questions;

private:
    template <typename T> static T next(std::deque<T>& answers, T otherwise) {
        if (answers.empty()) return otherwise;
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The dialogs of a window, handed to it and still reachable by the test.
inline FakeDialogs& fakeDialogs(TfrmFendra& form) {
    auto dialogs = std::make_unique<FakeDialogs>();
    FakeDialogs& reachable = *dialogs;
    form.setDialogs(std::move(dialogs));
    return reachable;
}

// Runs check on the modal window that opens next, then closes it; the watch gives
// up after a minute, so that a window that never opens cannot keep it running.
inline void whenModalOpens(std::function<void(QWidget*)> check) {
    auto* poll = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, [poll, check, started] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && started->elapsed() < 60000) return;
        poll->stop();
        poll->deleteLater();
        if (modal) {
            check(modal);
            modal->close();
        }
    });
    poll->start(10);
}

inline QString q(const KELMO::Str& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace window_testing
