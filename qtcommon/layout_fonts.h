#pragma once
// The faces the windows' layouts were drawn for. The dialog templates were
// drawn for "MS Shell Dlg" (a Tahoma-like face) and the tree, list and
// button fonts for the default face (an Arial-like one); the layouts size
// themselves by the font's average width, but a wider face still clips
// their texts. Tahoma-compatible files come with fonts-wine in a folder
// fontconfig does not search, so they are loaded by path; Liberation Sans
// (fonts-liberation2) has Arial's metrics and is found by name.

#include <QFont>
#include <QString>

namespace prn {

// The face that stands for "MS Shell Dlg": Tahoma when its files could be
// loaded, else the default face below. Loads the files the first time
// (window thread, after the application object exists).
QString DialogFaceFamily();

// The Arial-like default face: Liberation Sans where installed, else the
// application's font.
QString DefaultFaceFamily();

// A font of `family` at `points`, falling back to the application's face.
QFont LayoutFont(const QString& family, int points);

// A dialog template's font: the face the template names (its "MS Shell Dlg"
// is DialogFaceFamily(); another face is asked for by its name) at `points`.
QFont DialogFont(const char* templateFace, int points);

// The default face at a size in pixels, bold or not: the tree, list and
// button fonts, which are given in pixels rather than points.
QFont DefaultFaceFont(int pixels, bool bold);

}  // namespace prn
