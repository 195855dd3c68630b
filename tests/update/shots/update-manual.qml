import QtQuick
UpdateShot { kind: 2 }
