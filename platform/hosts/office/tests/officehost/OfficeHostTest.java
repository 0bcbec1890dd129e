// Runs whole image-to-PDF jobs through libimagetopdf's natives from a real JVM: the
// callback order, the PDF checked by qpdf, and a bad destination, an unreadable image and
// a cancel, each followed by a request that must still succeed. JPEG fixtures are written
// with the JDK's ImageIO. Exits non-zero on any failure.
package officehost;

import java.awt.Color;
import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import javax.imageio.ImageIO;

public final class OfficeHostTest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    private static String jpeg(Path dir, String name, int w, int h, Color colour) throws IOException {
        BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        g.setColor(colour);
        g.fillRect(0, 0, w, h);
        g.setColor(Color.WHITE);
        g.fillOval(w / 4, h / 4, w / 2, h / 2);
        g.dispose();
        File file = dir.resolve(name).toFile();
        ImageIO.write(image, "jpeg", file);
        return file.getPath();
    }

    /** The same picture in another format ImageIO writes; WBMP takes a one-bit picture. */
    private static String picture(Path dir, String name, String format, int w, int h) throws IOException {
        BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_INT_RGB);
        Graphics2D g = image.createGraphics();
        g.setColor(Color.BLACK);
        g.fillRect(0, 0, w, h);
        g.setColor(Color.WHITE);
        g.fillOval(w / 4, h / 4, w / 2, h / 2);
        g.dispose();
        if (format.equals("wbmp")) {
            // Copied pixel by pixel: Java2D's native fill loops trip -Xcheck:jni on binary images.
            BufferedImage binary = new BufferedImage(w, h, BufferedImage.TYPE_BYTE_BINARY);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) binary.setRGB(x, y, image.getRGB(x, y));
            image = binary;
        }
        File file = dir.resolve(name).toFile();
        check(ImageIO.write(image, format, file), "ImageIO writes " + format);
        return file.getPath();
    }

    private static String run(String... command) throws IOException, InterruptedException {
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(p.getInputStream().readAllBytes());
        return p.waitFor() + ":" + output;
    }

    /** Index of each wanted event in order, or -1 when one is missing or out of order. */
    private static boolean inOrder(List<String> events, String... wanted) {
        int at = 0;
        for (String w : wanted) {
            while (at < events.size() && !events.get(at).startsWith(w)) at++;
            if (at == events.size()) return false;
            at++;
        }
        return true;
    }

    private static void checkPdf(String pdf, int pages) throws Exception {
        String qpdf = run("qpdf", "--check", pdf);
        check(qpdf.startsWith("0:"), "qpdf --check passes on " + pdf + ": " + qpdf);
        String info = run("pdfinfo", pdf);
        check(info.startsWith("0:") && info.matches("(?s).*Pages:\\s+" + pages + "\\s.*"),
              "pdfinfo reads " + pages + " pages: " + info);
        check(leftTemporaries(pdf).isEmpty(), "no temporary file left beside the PDF: " + leftTemporaries(pdf));
    }

    /** The engine writes "<pdf>.qpk" plus six random characters beside the PDF, then renames it. */
    private static List<String> leftTemporaries(String pdf) throws IOException {
        Path target = Path.of(pdf);
        String prefix = target.getFileName() + ".qpk";
        try (var listing = Files.list(target.toAbsolutePath().getParent())) {
            return listing.map(p -> p.getFileName().toString()).filter(n -> n.startsWith(prefix)).sorted().toList();
        }
    }

    public static void main(String[] args) throws Exception {
        Path dir = Files.createTempDirectory("officehost");
        String a = jpeg(dir, "a.jpg", 64, 48, Color.RED);
        String b = jpeg(dir, "b 100%.jpg", 40, 80, Color.BLUE);
        String c = jpeg(dir, "c.jpg", 100, 100, Color.GREEN);
        String[] large = new String[8];
        for (int i = 0; i < large.length; i++)
            large[i] = jpeg(dir, "large" + i + ".jpg", 1200, 900, new Color(30 * i, 100, 200));
        Path garbage = dir.resolve("broken.jpg");
        Files.write(garbage, new byte[] {(byte) 0xFF, (byte) 0xD8, (byte) 0xFF, 0, 1, 2, 3});

        OfficeHost host = new OfficeHost();
        host.quiet = true;
        check(host.start(dir.toString()), "engine starts: " + host.initResult);

        // Small pages, with a "%" in a source path: the PDF passes qpdf and has 3 pages.
        String pdf = dir.resolve("out.pdf").toString();
        check(host.convert(new String[] {a, b, c}, pdf) == 1, "three images saved: " + host.saveResult);
        check(inOrder(host.events, "InitComplete 1", "TimerStart", "SaveDoc 1", "TimerStop"),
              "callback order: " + host.events);
        checkPdf(pdf, 3);

        // One file of each format beside JPEG becomes its page at the picture's size.
        String[] formats = {"png", "gif", "bmp", "tiff", "wbmp"};
        String[] files = new String[formats.length];
        for (int i = 0; i < formats.length; i++) files[i] = picture(dir, "f." + formats[i], formats[i], 60, 40);
        String mixed = dir.resolve("formats.pdf").toString();
        check(host.convert(files, mixed) == 1, "one image of each format saved");
        checkPdf(mixed, formats.length);
        String[] listed = run("pdfimages", "-list", mixed).split("\n");
        for (int page = 1; page <= formats.length; page++) {
            String[] f = listed.length > page + 1 ? listed[page + 1].trim().split("\\s+") : new String[0];
            check(f.length > 4 && f[0].equals(String.valueOf(page)) && f[3].equals("60") && f[4].equals("40"),
                  formats[page - 1] + " page holds its 60 x 40 picture: " + String.join(" ", f));
        }

        // Pages large enough to take several time slices: progress reaches Java in between.
        host.events.clear();
        String big = dir.resolve("large.pdf").toString();
        check(host.convert(large, big) == 1, "eight large images saved");
        check(inOrder(host.events, "TimerStart", "ProgressStart", "Progress", "SaveDoc 1", "TimerStop"),
              "progress order: " + host.events);
        checkPdf(big, 8);

        // Suspended, the engine stops the timer and refuses ticks; resumed, the job finishes.
        host.events.clear();
        String resumed = dir.resolve("resumed.pdf").toString();
        host.saveResult = Integer.MIN_VALUE;
        host.engine.IGetImgToPDF(large, resumed, 0, 0);
        host.engine.ITimer();
        host.engine.IThreadSuspend(1);
        check(!host.timerRunning, "suspend stops the timer");
        for (int i = 0; i < 50; i++) host.engine.ITimer();
        check(host.saveResult == Integer.MIN_VALUE, "no work while suspended");
        host.engine.IThreadSuspend(0);
        check(host.timerRunning, "resume starts the timer");
        host.tickUntilStopped();
        check(host.saveResult == 1, "the resumed job saves: " + host.events);
        checkPdf(resumed, 8);

        // Images that cannot be read or decoded still become pages; the job succeeds.
        String[] unreadable = {dir.resolve("missing.jpg").toString(), garbage.toString()};
        String blank = dir.resolve("blank.pdf").toString();
        check(host.convert(unreadable, blank) == 1, "unreadable images still make a PDF");
        checkPdf(blank, 2);

        // A bad destination reaches OnSaveDoc with 0; the engine then takes the next request.
        String[] badDestinations = {dir.resolve("no/such/folder/out.pdf").toString(),
                                    dir.resolve("out.txt").toString(),
                                    dir + "/" + "x".repeat(1100) + ".pdf"};
        for (String destination : badDestinations) {
            host.events.clear();
            check(host.convert(new String[] {a}, destination) == 0,
                  "bad destination " + destination.substring(0, Math.min(80, destination.length()))
                      + " reports SaveDoc 0: " + host.events);
            check(!new File(destination).exists(), "bad destination leaves no file");
            String next = dir.resolve("next.pdf").toString();
            check(host.convert(new String[] {a}, next) == 1, "next request after a bad destination");
        }

        // Cancel while the job runs: it ends without a PDF or temporary file, the timer stops,
        // and the next request works.
        host.events.clear();
        String cancelled = dir.resolve("cancelled.pdf").toString();
        host.engine.IGetImgToPDF(large, cancelled, 0, 0);
        host.engine.ITimer();
        host.engine.ITimer();
        host.engine.ICancel();
        host.tickUntilStopped();
        check(!host.timerRunning, "cancel stops the timer: " + host.events);
        check(!host.events.contains("SaveDoc 1"), "a cancelled job reports no success");
        check(!new File(cancelled).exists(), "cancel leaves no PDF");
        try (var listing = Files.list(dir)) {
            check(listing.noneMatch(p -> p.getFileName().toString().contains(".qpk")),
                  "cancel leaves no temporary file");
        }
        check(host.convert(new String[] {c}, dir.resolve("after.pdf").toString()) == 1,
              "next request after cancel");

        // An empty list is refused by the engine without a callback.
        host.events.clear();
        host.engine.IGetImgToPDF(new String[0], dir.resolve("empty.pdf").toString(), 0, 0);
        check(host.events.isEmpty(), "empty list sends nothing: " + host.events);

        host.finish();
        check(host.events.contains("FinalizeComplete"), "OnFinalizeComplete arrives");
        try (var walk = Files.walk(dir)) {
            walk.sorted(java.util.Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        }
        System.exit(failures == 0 ? 0 : 1);
    }
}
