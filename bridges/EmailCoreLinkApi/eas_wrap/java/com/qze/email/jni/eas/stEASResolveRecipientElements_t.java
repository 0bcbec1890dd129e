// The resolve-recipients results as the e-mail application reads them; the bridge fills
// every field.
package com.qze.email.jni.eas;

import com.qze.email.data.enAvailabilityStatus_t;
import com.qze.email.data.enCertificatesStatus_t;
import com.qze.email.data.enPicturesStatus_t;
import com.qze.email.data.enRecipientType;
import com.qze.email.data.enResponseStatus_t;

public final class stEASResolveRecipientElements_t {
    public ResolveResult[] resultList;
    public int count;

    public static final class ResolveResult {
        public String to;
        public enResponseStatus_t status;
        public int recipientCount;
        public Recipient[] recipientList;
    }

    public static final class Recipient {
        public enRecipientType type;
        public String displayName;
        public String emailAddress;
        public int pictureCount;
        public Picture[] pictureList;
        public Certificate certificate;
        public Availability availability;
    }

    public static final class Picture {
        public enPicturesStatus_t status;
        public String data;
    }

    public static final class Certificate {
        public enCertificatesStatus_t status;
        public int certCount;
        public int recipientCount;
        public String miniCert;
        public String[] certList;
    }

    public static final class Availability {
        public enAvailabilityStatus_t status;
        public String mergedFreeBusy;
    }
}
