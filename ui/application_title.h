// The application title: the program's name for the desktop. It starts as the caption template
// and is filled in by FormCreate; the error boxes of the application carry it as their caption.
// On the desktop it shows as the caption of the main window, which owns the task bar entry.
//
// It is deliberately not handed to the toolkit as the application display name: Qt appends that
// name to the title bar of every window that does not already end with it ("Terms of use —
// Tervane Decrypter for Quorvale"), while every box and dialog must show exactly its own caption.
#pragma once

#include <QString>

QString GetApplicationTitle();
void SetApplicationTitle(const QString& title);
