import QtQuick
UpdateShot { kind: 1 }
