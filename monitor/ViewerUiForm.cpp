// Including the generated header here is what makes AUTOUIC build it from forms/ViewerUi.ui.
#include "ui_ViewerUi.h"
