import QtQuick
UpdateShot { kind: 1; property int settleMs: 700; state: ({ downloading: true, receivedBytes: 7340032, speed: 1572864 }) }
