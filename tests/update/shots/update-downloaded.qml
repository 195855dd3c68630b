import QtQuick
UpdateShot { kind: 1; state: ({ downloaded: true, receivedBytes: 18874368, totalBytes: 18874368 }) }
