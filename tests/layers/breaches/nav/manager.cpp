#include "plugin/plug_in.h"
