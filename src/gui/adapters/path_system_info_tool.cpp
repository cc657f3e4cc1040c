/*
 * Looks for a system-information program by trying a fixed list of names in order, in the given
 * folders or on the search path, and starts the one found as a detached process.
 */
#include "gui/adapters/path_system_info_tool.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace vistrel {

PathSystemInfoTool::PathSystemInfoTool(std::vector<std::string> folders)
    : folders_(std::move(folders)) {}

const std::vector<std::string>& PathSystemInfoTool::knownTools() {
    // Built once on first use; the order is the preference order.
    static const std::vector<std::string> tools{
        "hardinfo2", "hardinfo", "gnome-system-monitor", "plasma-systemmonitor",
        "ksysguard", "mate-system-monitor", "xfce4-taskmanager", "lshw-gtk"};
    return tools;
}

std::string PathSystemInfoTool::locate() {
    // An empty folder list lets findExecutable search the system's PATH.
    QStringList folders;
    for (const auto& f : folders_)
        folders << QString::fromStdString(f);
    // The first name that resolves wins: with no hardinfo2 or hardinfo but gnome-system-monitor
    // present, that program's path is returned.
    for (const auto& name : knownTools()) {
        const QString found =
            QStandardPaths::findExecutable(QString::fromStdString(name), folders);
        if (!found.isEmpty())
            return found.toStdString();
    }
    return {};
}

bool PathSystemInfoTool::start(const std::string& path) {
    const QString program = QString::fromStdString(path);
    // Any path passed in is checked; a non-executable one gives false without trying to start it.
    if (!QFileInfo(program).isExecutable())
        return false;
    return QProcess::startDetached(program, {});
}

}  // namespace vistrel
