package com.vestan.tavro.test;

import com.vestan.tavro.Native;

// Plays the app's activity for the native activity bridge tests of the shell.
public final class GameActivity {
    private GameActivity() {}

    public static String call_by_game(String type, String data) {
        switch (type) {
            case "echo":
                return type + ":" + data;
            case "null":
                return null;
            case "throw":
                throw new IllegalArgumentException("refused " + data);
            case "send":
                Native.sendMessage("Game", "DispatchMessage", data);
                return "sent";
            default:
                return "unknown " + type;
        }
    }
}
