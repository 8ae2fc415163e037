#include "dialog/tool_tip_wnd.h"
