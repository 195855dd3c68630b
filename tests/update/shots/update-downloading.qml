import QtQuick
UpdateShot { kind: 1; state: ({ downloading: true, receivedBytes: 7340032, totalBytes: 18874368, speed: 1572864 }) }
