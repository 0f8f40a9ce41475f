// The application title (the text the desktop shows for the program besides the window's
// caption). It starts as the caption template and is filled in by FormCreate; it is handed to
// the toolkit as the application display name only once it holds no token, because the toolkit
// appends that name to the title of every window, the start-up boxes included.
#pragma once

#include <QString>

QString GetApplicationTitle();
void SetApplicationTitle(const QString& title);
