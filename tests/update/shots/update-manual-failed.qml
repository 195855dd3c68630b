import QtQuick
UpdateShot { kind: 2; state: ({ errorText: "Installation failed: https://example.com/download" }) }
