package com.vestan.tavro.test;

import com.vestan.tavro.Native;

// Plays the app's activity for the bridge tests.
public final class Activity {
    private Activity() {}

    public static String call_by_game(String type, String data) {
        switch (type) {
            case "echo":
                return data;
            case "null":
                return null;
            case "throw":
                throw new IllegalStateException("refused " + data);
            case "send":
                Native.sendMessage("Game", "DispatchMessage", data);
                return "sent";
            case "sendTwiceFromThread":
                Thread sender = new Thread(() -> {
                    Native.sendMessage("Game", "DispatchMessage", data + " 1");
                    Native.sendMessage("Game", "DispatchMessage", data + " 2");
                });
                sender.start();
                try {
                    sender.join();
                } catch (InterruptedException e) {
                    throw new RuntimeException(e);
                }
                return "sent";
            case "sendNull":
                try {
                    Native.sendMessage(null, "DispatchMessage", data);
                    return "accepted";
                } catch (NullPointerException e) {
                    return "refused: " + e.getMessage();
                }
            case "nullChecks":
                return Integer.toString(countNullChecks(Integer.parseInt(data)));
            case "length":
                return Integer.toString(data.length());
            default:
                return "unknown " + type;
        }
    }

    // Compiled Java finds null references through the processor's memory faults, the signal a
    // sanitizer also wants: this must keep working in the sanitizer build.
    private static int countNullChecks(int rounds) {
        int caught = 0;
        for (int i = 0; i < rounds; ++i) {
            String s = (i % 2 == 0) ? null : "x";
            try {
                caught += s.length() - 1;
            } catch (NullPointerException e) {
                ++caught;
            }
        }
        return caught;
    }

    public static String join(String a, String b, String c) {
        return a + "|" + b + "|" + c;
    }

    public static String hello() {
        return "hello";
    }

    public static int count(String a) {
        return a.length();
    }

    public String instanceCall(String a) {
        return a;
    }
}
