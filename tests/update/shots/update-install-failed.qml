import QtQuick
UpdateShot { kind: 1; state: ({ downloaded: true, receivedBytes: 18874368, totalBytes: 18874368, errorText: "Installation failed: An unknown error occurred. Please try again. — Cancelled" }) }
