/*
 * Turns a picture number into an icon: the number indexes a fixed table of names, and the name
 * picks an SVG under the program's icon resources.
 */
#include "tr_images.h"

#include <QString>

namespace {

// The table's order is the numbering; an entry moved or inserted shifts every later number.
const char* const kPictures[kImageCount] = {
    "newfile",     "savefile",   "savefileas",   "openfile",    "closefile",     "exit",     "about",
    "homepage",    "update",     "newcategory",  "delcategory", "editcategory",  "newkey",   "delkey",
    "editkey",     "gotourl",    "printkey",     "keys",        "tanlists",      "category", "tanlist",
    "masterpwd",   "newtanlist", "deltanlist",   "edittanlist", "newtan",        "deltan",   "edittan",
    "nexttan",     "appendtans", "copypassword", "copyuser",    "copyreference", "welcome",  "filter",
    "filterclear", "taskbar",    "closetaskbar", "copyotp",
};

} // namespace

QIcon ImagesIcon(int picture) {
    if (picture < 0 || picture >= kImageCount)
        return QIcon();
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(kPictures[picture])));
}

QIcon ProgramIcon() {
    return QIcon(QStringLiteral(":/icons/tresafe.svg"));
}
