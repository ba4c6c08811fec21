// The user's guide from the window.
#include "guide.h"

#include "platform.h"
#include "text/files.h"
#include "text/guide.h"
#include "worklog.h"

namespace {

const char REINSTALL[] = "Установите программу заново: руководство ставится вместе с ней";
const char OPEN_BY_HAND[] = "Откройте этот файл в браузере";

}  // namespace

void ShowGuide() {
    const std::string path = GuidePath();
    // The empty test comes first, so FileExists is not asked about an empty path.
    if (path.empty() || !FileExists(path.c_str())) {
        // With no path there is no file to name, so the box names the place instead.
        const std::string where = path.empty() ? " рядом с программой" : ": '" + path + "'";
        Report("ОШИБКА", "Руководство не найдено" + where + "\n" + REINSTALL);
        return;
    }
    std::string why;
    if (!OpenDocument(path, &why)) {
        Report("ОШИБКА", "Руководство '" + path + "' не открылось:\n" + why + "\n" + OPEN_BY_HAND);
        return;
    }
    // Reached only once OpenDocument has returned true; both failures return earlier.
    LogEntry("Руководство", path + "\n");
}
