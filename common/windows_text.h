// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' wide strings and error codes, for the Windows files: names are
// UTF-8 everywhere else.
#pragma once

#include <string>

std::wstring wide_text(const std::string &text);
std::string utf8_text(const std::wstring &text);
// Windows' own words for an error code (GetLastError, WSAGetLastError),
// without the final full stop and line break.
std::string windows_error_text(unsigned long code);
// The errno value closest to a Windows error code, for the callers that
// tell errno values.
int windows_errno(unsigned long code);
