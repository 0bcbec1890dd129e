// A validate-certificate response as the e-mail application reads it.
package com.qze.email.data;

public final class EASValidateCertRespElements {
    public int mValidationStatus;
    public int mTotStatus;
    public int[] mCertStatus;
}
