import QtQuick
import Quolva.Account
import Quolva.Shots

// The registration page while the captcha check is under way (the backend does
// not answer yet).
RegisterScreen {
    width: 420
    height: 900
    property ShotBackend backend: ShotBackend {}
}
