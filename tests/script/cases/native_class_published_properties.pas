program p;
begin
  Thing.Caption := 'widget';
  Print(Thing.Caption);
  Thing.Count := 5;
  Print(Thing.Count);
  Print(TypeOf(Thing.Count));
  Thing.Ratio := 1.5;
  Print(Thing.Ratio * 2);
  Thing.Active := True;
  Print(Thing.Active);
  Thing.Kind := 2;
  Print(Thing.Kind);
  Thing.Big := 5000000000;
  Print(Thing.Big);
  Thing.Buddy := Thing;
  Print(Thing.Buddy.Caption);
  Thing.Buddy := nil;
  Print(Thing.Buddy);
end.
