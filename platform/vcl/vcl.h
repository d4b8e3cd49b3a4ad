// Everything a program of ours includes to use the class library, as it would include vcl.h.
#pragma once

#include "vcl/classes.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/registry.h"
#include "vcl/sysutils.h"
#include <windows.h>
