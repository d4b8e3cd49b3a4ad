// Identifiers of the resource tests' script; the tests include this header too.
#pragma once

#define IDI_SAMPLE 128
#define IDD_SAMPLE 102
#define IDC_NOTE 1001
#define IDC_PROGRESS 1002
#define IDR_BYTES 7
