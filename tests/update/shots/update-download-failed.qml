import QtQuick
UpdateShot { kind: 1; state: ({ receivedBytes: 0, errorText: "Update download failed: An unknown error occurred. Please try again. — The downloaded file does not match its checksum; it may be corrupted or tampered with." }) }
