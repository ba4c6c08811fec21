// The user's guide from the window.
#include "guide.h"

#include "platform.h"
#include "text/files.h"
#include "text/guide.h"
#include "worklog.h"

void ShowGuide() {
    const std::string path = GuidePath();
    if (path.empty() || !FileExists(path.c_str())) {
        const std::string where = path.empty() ? "рядом с программой" : "'" + path + "'";
        Report("ОШИБКА", "Руководство не найдено: " + where + "\nОно устанавливается вместе с программой");
        return;
    }
    std::string why;
    if (!OpenDocument(path, &why)) {
        Report("ОШИБКА", "Руководство '" + path + "' не открылось:\n" + why);
        return;
    }
    LogEntry("Руководство", path + "\n");
}
