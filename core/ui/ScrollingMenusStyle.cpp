/*
 * Answers yes to the scrollable-menu hint and passes each other hint on to the base style.
 */
#include "core/ui/ScrollingMenusStyle.h"

namespace tarnivo {

int ScrollingMenusStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                   QStyleHintReturn* returnData) const
{
    if (hint == SH_Menu_Scrollable)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace tarnivo
