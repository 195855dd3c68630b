import QtQuick

// The dashboard with the plan usage card: the plan ran out yesterday with 83.6 of
// 100 GiB used (amber bar, "Plan expired.", "Buy More").
DashboardShotScene {
    id: scene
    info: ({
        plan: { id: 15, name: "Premium" },
        user_id: 4711,
        expired_at: Math.floor(Date.now() / 1000) - 86400,
        u: 4294967296,
        d: 85469601382,
        transfer_enable: 107374182400,
        subscribe_url: "https://127.0.0.1:1/api/v1/client/subscribe?token=shot"
    })
}
